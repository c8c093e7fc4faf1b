// The tokens of VBScript code: the lexer turns a text into them in one pass,
// line continuations and comments removed, runs of line breaks collapsed.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "script/VbTree.h"

namespace brenko::script::vb {

enum class Tk : uint8_t { End, Newline, Colon, Ident, Number, String, Date, Sym, Keyword };

enum class Kw : uint8_t {
    None, And, ByRef, ByVal, Call, Case, Class, Const, Dim, Do, Else, ElseIf, Empty, EndKw, Eqv, Erase,
    Exit, False, For, Function, GoTo, If, Imp, Is, Loop, Mod, New, Next, Not, Nothing, Null, On, Option, Or,
    Private, Public, ReDim, Select, Set, Stop, Sub, Then, To, True, Until, Wend, While, With, Xor
};

// Symbols: + - * / \ ^ & = <> < > <= >= ( ) , .
enum class Sy : uint8_t { None, Plus, Minus, Star, Slash, Backslash, Caret, Amp, Eq, Ne, Lt, Gt, Le, Ge, LParen, RParen, Comma, Dot };

struct Token {
    Tk kind = Tk::End;
    Kw kw = Kw::None;
    Sy sy = Sy::None;
    bool whole = false;   // a number literal without point or exponent
    bool longSuffix = false;
    int line = 0, column = 0;
    double number = 0;
    QString text;         // identifier as written, string value
};


// The whole text as tokens, ending with Tk::End; a SyntaxError for an
// unterminated text, a bad literal or a character VBScript does not know.
std::vector<Token> Tokenize(const QString& code);

inline SyntaxError ErrorAt(int line, int column, const QString& message) { return SyntaxError{line, column, message}; }

// "<what> ist in dieser Laufzeitumgebung nicht verfügbar"
QString Unavailable(const QString& what);

}  // namespace brenko::script::vb
