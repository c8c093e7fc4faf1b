// Lexer and parser of VBScript into the tree of VbTree.h. The parser is
// recursive descent; every level that can nest (blocks, brackets, unary
// operators) counts itself against kMaxNesting and the stack room, and
// operator chains are built as loops, so no input can exhaust the stack.
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "platform/DateTime.h"
#include "platform/StackRoom.h"
#include "script/VbBuiltins.h"
#include "script/VbTree.h"

namespace brenko::script::vb {

void Resolve(Program& program);   // VbResolve.cpp

namespace {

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

const QHash<QString, Kw>& keywords() {
    static const QHash<QString, Kw> map = {
        {"and", Kw::And}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call}, {"case", Kw::Case},
        {"class", Kw::Class}, {"const", Kw::Const}, {"dim", Kw::Dim}, {"do", Kw::Do}, {"else", Kw::Else},
        {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::EndKw}, {"eqv", Kw::Eqv}, {"erase", Kw::Erase},
        {"exit", Kw::Exit}, {"false", Kw::False}, {"for", Kw::For}, {"function", Kw::Function}, {"goto", Kw::GoTo},
        {"if", Kw::If}, {"imp", Kw::Imp}, {"is", Kw::Is}, {"loop", Kw::Loop}, {"mod", Kw::Mod}, {"new", Kw::New},
        {"next", Kw::Next}, {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null}, {"on", Kw::On},
        {"option", Kw::Option}, {"or", Kw::Or}, {"private", Kw::Private}, {"public", Kw::Public},
        {"redim", Kw::ReDim}, {"select", Kw::Select}, {"set", Kw::Set}, {"stop", Kw::Stop}, {"sub", Kw::Sub},
        {"then", Kw::Then}, {"to", Kw::To}, {"true", Kw::True}, {"until", Kw::Until}, {"wend", Kw::Wend},
        {"while", Kw::While}, {"with", Kw::With}, {"xor", Kw::Xor}};
    return map;
}

SyntaxError errorAt(int line, int column, const QString& message) { return SyntaxError{line, column, message}; }

QString unavailable(const QString& what) {
    return what + QStringLiteral(" ist in dieser Laufzeitumgebung nicht verfügbar");
}

class Lexer {
public:
    explicit Lexer(const QString& code) : s_(code) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            // Collapse runs of separators: the parser sees one.
            if (t.kind == Tk::Newline && !out.empty() && out.back().kind == Tk::Newline) continue;
            out.push_back(std::move(t));
            if (out.back().kind == Tk::End) break;
        }
        return out;
    }

private:
    QChar at(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }
    void advance() { ++i_; ++column_; }
    void newline() {
        if (at(i_) == u'\r' && at(i_ + 1) == u'\n') ++i_;
        ++i_;
        ++line_;
        column_ = 1;
    }
    static bool isNewline(QChar c) { return c == u'\n' || c == u'\r'; }
    void skipToLineEnd() {
        while (i_ < s_.size() && !isNewline(s_[i_])) advance();
    }

    Token make(Tk kind, int line, int column) {
        Token t;
        t.kind = kind;
        t.line = line;
        t.column = column;
        return t;
    }

    Token next() {
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t' || s_[i_] == QChar(0xA0))) advance();
            if (i_ >= s_.size()) return make(Tk::End, line_, column_);
            const QChar c = s_[i_];
            if (c == u'\'') {
                skipToLineEnd();
                continue;
            }
            // Line continuation: "_" at the end of a line (blanks after it allowed).
            if (c == u'_') {
                qsizetype k = i_ + 1;
                while (k < s_.size() && (s_[k] == u' ' || s_[k] == u'\t')) ++k;
                if (k >= s_.size() || isNewline(s_[k])) {
                    column_ += int(k - i_);
                    i_ = k;
                    if (i_ < s_.size()) newline();
                    continue;
                }
                throw errorAt(line_, column_, QStringLiteral("Ungültiges Zeichen"));
            }
            break;
        }
        const int line = line_, column = column_;
        const QChar c = s_[i_];
        if (isNewline(c)) {
            newline();
            return make(Tk::Newline, line, column);
        }
        if (c == u':') {
            advance();
            return make(Tk::Colon, line, column);
        }
        if (c == u'"') return stringLiteral(line, column);
        if (c == u'#') return dateLiteral(line, column);
        if (c.isDigit() || (c == u'.' && at(i_ + 1).isDigit())) return numberLiteral(line, column);
        if (c == u'&' && (at(i_ + 1) == u'H' || at(i_ + 1) == u'h' || at(i_ + 1) == u'O' || at(i_ + 1) == u'o' ||
                          at(i_ + 1).isDigit()))
            return radixLiteral(line, column);
        if (c.isLetter()) {
            qsizetype k = i_;
            while (k < s_.size() && (s_[k].isLetterOrNumber() || s_[k] == u'_')) ++k;
            Token t = make(Tk::Ident, line, column);
            t.text = s_.mid(i_, k - i_);
            column_ += int(k - i_);
            i_ = k;
            const QString lower = t.text.toLower();
            if (lower == u"rem") {
                skipToLineEnd();
                return next();
            }
            const auto it = keywords().constFind(lower);
            if (it != keywords().constEnd()) {
                t.kind = Tk::Keyword;
                t.kw = *it;
            }
            return t;
        }
        if (c == u'[') {   // a bracketed name
            const qsizetype close = s_.indexOf(u']', i_);
            if (close < 0) throw errorAt(line, column, QStringLiteral("']' erwartet"));
            Token t = make(Tk::Ident, line, column);
            t.text = s_.mid(i_ + 1, close - i_ - 1);
            column_ += int(close + 1 - i_);
            i_ = close + 1;
            if (t.text.contains(u'\n') || t.text.contains(u'\r')) throw errorAt(line, column, QStringLiteral("']' erwartet"));
            return t;
        }
        Token t = make(Tk::Sym, line, column);
        advance();
        switch (c.unicode()) {
        case '+': t.sy = Sy::Plus; break;
        case '-': t.sy = Sy::Minus; break;
        case '*': t.sy = Sy::Star; break;
        case '/': t.sy = Sy::Slash; break;
        case '\\': t.sy = Sy::Backslash; break;
        case '^': t.sy = Sy::Caret; break;
        case '&': t.sy = Sy::Amp; break;
        case '=': t.sy = Sy::Eq; break;
        case '(': t.sy = Sy::LParen; break;
        case ')': t.sy = Sy::RParen; break;
        case ',': t.sy = Sy::Comma; break;
        case '.': t.sy = Sy::Dot; break;
        case '<':
            if (at(i_) == u'>') { advance(); t.sy = Sy::Ne; }
            else if (at(i_) == u'=') { advance(); t.sy = Sy::Le; }
            else t.sy = Sy::Lt;
            break;
        case '>':
            if (at(i_) == u'=') { advance(); t.sy = Sy::Ge; }
            else t.sy = Sy::Gt;
            break;
        default: throw errorAt(line, column, QStringLiteral("Ungültiges Zeichen"));
        }
        return t;
    }

    Token stringLiteral(int line, int column) {
        advance();
        QString value;
        for (;;) {
            if (i_ >= s_.size() || isNewline(s_[i_]))
                throw errorAt(line, column, QStringLiteral("Nicht abgeschlossene Zeichenfolgenkonstante"));
            if (s_[i_] == u'"') {
                advance();
                if (at(i_) == u'"') {
                    value += u'"';
                    advance();
                    continue;
                }
                break;
            }
            value += s_[i_];
            advance();
        }
        Token t = make(Tk::String, line, column);
        t.text = value;
        return t;
    }

    Token numberLiteral(int line, int column) {
        qsizetype k = i_;
        bool whole = true;
        while (k < s_.size() && s_[k].isDigit()) ++k;
        if (k < s_.size() && s_[k] == u'.') {
            whole = false;
            ++k;
            while (k < s_.size() && s_[k].isDigit()) ++k;
        }
        if (k < s_.size() && (s_[k] == u'e' || s_[k] == u'E')) {
            qsizetype m = k + 1;
            if (m < s_.size() && (s_[m] == u'+' || s_[m] == u'-')) ++m;
            if (m < s_.size() && s_[m].isDigit()) {
                whole = false;
                k = m;
                while (k < s_.size() && s_[k].isDigit()) ++k;
            }
        }
        Token t = make(Tk::Number, line, column);
        t.number = s_.mid(i_, k - i_).toDouble();
        t.whole = whole && t.number <= 2147483647.0;
        if (!std::isfinite(t.number)) throw errorAt(line, column, QStringLiteral("Überlauf"));
        // Type suffixes: & Long, # Double, ! Single, @ Currency.
        if (k < s_.size() && (s_[k] == u'#' || s_[k] == u'!' || s_[k] == u'@')) {
            ++k;
            t.whole = false;
        } else if (k < s_.size() && s_[k] == u'&' && !(k + 1 < s_.size() && s_[k + 1].isLetterOrNumber())) {
            ++k;
            t.longSuffix = t.whole;
        }
        column_ += int(k - i_);
        i_ = k;
        return t;
    }

    Token radixLiteral(int line, int column) {
        qsizetype k = i_ + 1;
        int base = 8;
        if (s_[k] == u'H' || s_[k] == u'h') { base = 16; ++k; }
        else if (s_[k] == u'O' || s_[k] == u'o') ++k;
        const qsizetype start = k;
        while (k < s_.size() && (base == 16 ? isxdigit(s_[k].toLatin1()) && s_[k].unicode() < 128
                                              : (s_[k] >= u'0' && s_[k] <= u'7'))) ++k;
        if (k == start) throw errorAt(line, column, QStringLiteral("Ungültige Zahl"));
        bool ok = false;
        const quint64 n = s_.mid(start, k - start).toULongLong(&ok, base);
        if (!ok || n > 0xFFFFFFFFull) throw errorAt(line, column, QStringLiteral("Überlauf"));
        if (k < s_.size() && s_[k] == u'&') ++k;
        Token t = make(Tk::Number, line, column);
        // Hex and octal literals are 16 or 32 bits with a sign.
        t.number = n <= 0xFFFF && (k - start) <= 4 ? double(int16_t(uint16_t(n))) : double(int32_t(uint32_t(n)));
        t.whole = true;
        column_ += int(k - i_);
        i_ = k;
        return t;
    }

    // #12/14/2026#, #2026-12-14#, #14:30#, #12/14/2026 2:30 PM#: the
    // literal's form is fixed, whatever the locale.
    Token dateLiteral(int line, int column) {
        const qsizetype close = s_.indexOf(u'#', i_ + 1);
        const QString body = close < 0 ? QString() : s_.mid(i_ + 1, close - i_ - 1).trimmed();
        if (close < 0 || body.contains(u'\n') || body.contains(u'\r') || body.isEmpty())
            throw errorAt(line, column, QStringLiteral("Ungültiges Datum"));
        double serial = 0;
        if (!readDate(body, serial)) throw errorAt(line, column, QStringLiteral("Ungültiges Datum"));
        Token t = make(Tk::Date, line, column);
        t.number = serial;
        column_ += int(close + 1 - i_);
        i_ = close + 1;
        return t;
    }

    static bool readDate(const QString& body, double& serial) {
        QString rest = body;
        QDate date;
        bool hasDate = false;
        static const QRegularExpression iso(QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})"));
        static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{1,4})"));
        auto m = iso.match(rest);
        if (m.hasMatch()) {
            date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            hasDate = true;
        } else if ((m = us.match(rest)).hasMatch()) {
            int y = m.captured(3).toInt();
            if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
            date = QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
            hasDate = true;
        }
        if (hasDate) {
            if (!date.isValid()) return false;
            rest = rest.mid(m.capturedLength()).trimmed();
        }
        double time = 0;
        if (!rest.isEmpty()) {
            static const QRegularExpression tm(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
            const auto t = tm.match(rest);
            if (!t.hasMatch()) return false;
            int h = t.captured(1).toInt();
            const int mi = t.captured(2).toInt(), se = t.captured(3).toInt();
            const QString ap = t.captured(4).toLower();
            if (!ap.isEmpty()) {
                if (h < 1 || h > 12) return false;
                h = h % 12 + (ap == u"pm" ? 12 : 0);
            }
            if (h > 23 || mi > 59 || se > 59) return false;
            time = SerialFromTime(h, mi, se);
        } else if (!hasDate) {
            return false;
        }
        serial = hasDate ? SerialFromDate(date) : 0;
        serial = serial >= 0 ? serial + time : serial - time;
        return true;
    }

    const QString& s_;
    qsizetype i_ = 0;
    int line_ = 1, column_ = 1;
};

class Parser {
public:
    Parser(std::vector<Token> tokens, Program& program) : t_(std::move(tokens)), prog_(program) {}

    void module() {
        prog_.body = block(true);
        if (peek().kind != Tk::End) unexpected();
    }

    // One statement or one expression; an expression's tree goes to value.
    void statementOrExpression(ExprPtr& value) {
        skipSeparators();
        startLine_ = peek().line;
        startColumn_ = peek().column;
        // name = …, name(…) = …, a.b = … are assignments; anything else that
        // reads as an expression is one.
        const size_t start = pos_;
        bool assignment = false;
        if (peek().kind == Tk::Ident) {
            try {
                postfix();
                assignment = peek().kind == Tk::Sym && peek().sy == Sy::Eq;
            } catch (const SyntaxError&) {
            }
            pos_ = start;
        }
        if (!assignment && startsExpression()) {
            try {
                ExprPtr e = expression();
                skipSeparators();
                if (peek().kind == Tk::End) {
                    value = std::move(e);
                    return;
                }
            } catch (const SyntaxError&) {
            }
            pos_ = start;
        }
        module();
    }

private:
    // --- tokens
    const Token& peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    const Token& take() {
        const Token& t = t_[pos_];
        if (pos_ + 1 < t_.size()) ++pos_;
        return t;
    }
    bool isKw(Kw k, size_t ahead = 0) const { return peek(ahead).kind == Tk::Keyword && peek(ahead).kw == k; }
    bool isSym(Sy s) const { return peek().kind == Tk::Sym && peek().sy == s; }
    bool isWord(const char* w) const {
        return peek().kind == Tk::Ident && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptKw(Kw k) {
        if (!isKw(k)) return false;
        take();
        return true;
    }
    bool acceptSym(Sy s) {
        if (!isSym(s)) return false;
        take();
        return true;
    }
    [[noreturn]] void fail(const QString& message) { throw errorAt(peek().line, peek().column, message); }
    [[noreturn]] void unexpected() {
        if (peek().kind == Tk::End) fail(QStringLiteral("Unerwartetes Ende des Codes"));
        fail(QStringLiteral("Syntaxfehler"));
    }
    void expectKw(Kw k, const char* what) {
        if (!acceptKw(k)) fail(QStringLiteral("'%1' erwartet").arg(QLatin1String(what)));
    }
    void expectSym(Sy s, const char* what) {
        if (!acceptSym(s)) fail(QStringLiteral("'%1' erwartet").arg(QLatin1String(what)));
    }
    QString name() {
        if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
        return take().text;
    }
    bool atSeparator() const {
        return peek().kind == Tk::Newline || peek().kind == Tk::Colon || peek().kind == Tk::End;
    }
    bool atStatementEnd() const { return atSeparator() || (oneLineIf_ > 0 && isKw(Kw::Else)); }
    void skipSeparators() {
        while (peek().kind == Tk::Newline || peek().kind == Tk::Colon) take();
    }
    void endOfStatement() {
        if (!atStatementEnd()) fail(QStringLiteral("Anweisungsende erwartet"));
    }
    // A line break (or ":"), as after the head of a block statement.
    void lineEnd() {
        if (!atSeparator()) fail(QStringLiteral("Anweisungsende erwartet"));
    }

    // --- nesting
    struct Nest {
        explicit Nest(Parser& p) : level(p.depth_, kMaxNesting) {
            if (!level.ok()) p.fail(QStringLiteral("Zu viele verschachtelte Ausdrücke oder Blöcke"));
        }
        NestingLevel level;
    };

    ExprPtr node(Ek kind, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }
    // Depth as the evaluator recurses: a left operand chain is evaluated in
    // a loop, so only right operands and unary operators add to it.
    void setDepth(Expr& e) {
        int d = 1;
        if (e.kind == Ek::BinaryOp) d = std::max(e.a->depth, e.b->depth + 1);
        else {
            if (e.a) d = std::max(d, e.a->depth + 1);
            if (e.b) d = std::max(d, e.b->depth + 1);
            for (const auto& x : e.args) d = std::max(d, x->depth + 1);
        }
        e.depth = d;
        if (d > kMaxNesting) throw errorAt(e.line, e.column, QStringLiteral("Zu viele verschachtelte Ausdrücke oder Blöcke"));
    }
    ExprPtr binary(Op op, ExprPtr a, ExprPtr b, const Token& at) {
        ExprPtr e = node(Ek::BinaryOp, at);
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        setDepth(*e);
        return e;
    }
    ExprPtr unary(Op op, ExprPtr a, const Token& at) {
        ExprPtr e = node(Ek::Unary, at);
        e->op = op;
        e->a = std::move(a);
        setDepth(*e);
        return e;
    }

    // --- expressions, lowest precedence first
    bool startsExpression() const {
        const Token& t = peek();
        switch (t.kind) {
        case Tk::Ident: case Tk::Number: case Tk::String: case Tk::Date: return true;
        case Tk::Sym: return t.sy == Sy::LParen || t.sy == Sy::Minus || t.sy == Sy::Plus;
        case Tk::Keyword:
            return t.kw == Kw::Not || t.kw == Kw::True || t.kw == Kw::False || t.kw == Kw::Empty ||
                   t.kw == Kw::Null || t.kw == Kw::Nothing || t.kw == Kw::New;
        default: return false;
        }
    }

    ExprPtr expression() {
        Nest n(*this);
        ExprPtr e = eqvLevel();
        while (isKw(Kw::Imp)) {
            const Token& at = take();
            e = binary(Op::Imp, std::move(e), eqvLevel(), at);
        }
        return e;
    }
    ExprPtr eqvLevel() {
        ExprPtr e = xorLevel();
        while (isKw(Kw::Eqv)) {
            const Token& at = take();
            e = binary(Op::Eqv, std::move(e), xorLevel(), at);
        }
        return e;
    }
    ExprPtr xorLevel() {
        ExprPtr e = orLevel();
        while (isKw(Kw::Xor)) {
            const Token& at = take();
            e = binary(Op::Xor, std::move(e), orLevel(), at);
        }
        return e;
    }
    ExprPtr orLevel() {
        ExprPtr e = andLevel();
        while (isKw(Kw::Or)) {
            const Token& at = take();
            e = binary(Op::Or, std::move(e), andLevel(), at);
        }
        return e;
    }
    ExprPtr andLevel() {
        ExprPtr e = notLevel();
        while (isKw(Kw::And)) {
            const Token& at = take();
            e = binary(Op::And, std::move(e), notLevel(), at);
        }
        return e;
    }
    ExprPtr notLevel() {
        if (isKw(Kw::Not)) {
            Nest n(*this);
            const Token& at = take();
            return unary(Op::And, notLevel(), at);   // Unary with op And is Not
        }
        return comparison();
    }
    ExprPtr comparison() {
        ExprPtr e = concatenation();
        for (;;) {
            Op op;
            if (isKw(Kw::Is)) op = Op::Is;
            else if (peek().kind != Tk::Sym) break;
            else {
                switch (peek().sy) {
                case Sy::Eq: op = Op::Eq; break;
                case Sy::Ne: op = Op::Ne; break;
                case Sy::Lt: op = Op::Lt; break;
                case Sy::Gt: op = Op::Gt; break;
                case Sy::Le: op = Op::Le; break;
                case Sy::Ge: op = Op::Ge; break;
                default: return e;
                }
            }
            const Token& at = take();
            e = binary(op, std::move(e), concatenation(), at);
        }
        return e;
    }
    ExprPtr concatenation() {
        ExprPtr e = additive();
        while (isSym(Sy::Amp)) {
            const Token& at = take();
            e = binary(Op::Concat, std::move(e), additive(), at);
        }
        return e;
    }
    ExprPtr additive() {
        ExprPtr e = modulo();
        while (isSym(Sy::Plus) || isSym(Sy::Minus)) {
            const Token& at = take();
            e = binary(at.sy == Sy::Plus ? Op::Add : Op::Sub, std::move(e), modulo(), at);
        }
        return e;
    }
    ExprPtr modulo() {
        ExprPtr e = intDivision();
        while (isKw(Kw::Mod)) {
            const Token& at = take();
            e = binary(Op::Mod, std::move(e), intDivision(), at);
        }
        return e;
    }
    ExprPtr intDivision() {
        ExprPtr e = multiplicative();
        while (isSym(Sy::Backslash)) {
            const Token& at = take();
            e = binary(Op::IntDiv, std::move(e), multiplicative(), at);
        }
        return e;
    }
    ExprPtr multiplicative() {
        ExprPtr e = negation();
        while (isSym(Sy::Star) || isSym(Sy::Slash)) {
            const Token& at = take();
            e = binary(at.sy == Sy::Star ? Op::Mul : Op::Div, std::move(e), negation(), at);
        }
        return e;
    }
    // Unary minus binds weaker than "^": -2 ^ 2 is -4.
    ExprPtr negation() {
        if (isSym(Sy::Minus) || isSym(Sy::Plus)) {
            Nest n(*this);
            const Token& at = take();
            ExprPtr operand = negation();
            return at.sy == Sy::Minus ? unary(Op::Sub, std::move(operand), at) : std::move(operand);
        }
        return power();
    }
    ExprPtr power() {
        ExprPtr e = postfix();
        while (isSym(Sy::Caret)) {
            const Token& at = take();
            e = binary(Op::Pow, std::move(e), exponent(), at);
        }
        return e;
    }
    ExprPtr exponent() {
        if (isSym(Sy::Minus) || isSym(Sy::Plus)) {
            Nest n(*this);
            const Token& at = take();
            ExprPtr operand = exponent();
            return at.sy == Sy::Minus ? unary(Op::Sub, std::move(operand), at) : std::move(operand);
        }
        return postfix();
    }

    // An argument left out ("f(1, , 3)") is the value Missing.
    ExprPtr argument() {
        if (isSym(Sy::Comma) || isSym(Sy::RParen) || atStatementEnd()) {
            Value missing;
            missing.type = Type::Missing;
            return constant(peek(), missing);
        }
        return expression();
    }

    std::vector<ExprPtr> bracketArguments() {
        std::vector<ExprPtr> args;
        expectSym(Sy::LParen, "(");
        if (acceptSym(Sy::RParen)) return args;
        for (;;) {
            args.push_back(argument());
            if (acceptSym(Sy::RParen)) break;
            expectSym(Sy::Comma, ")");
        }
        return args;
    }

    ExprPtr postfix() {
        ExprPtr e = primary();
        for (;;) {
            if (isSym(Sy::LParen) && (e->kind == Ek::Name || e->kind == Ek::Member) && !e->hasArgs) {
                e->args = bracketArguments();
                e->hasArgs = true;
                setDepth(*e);
            } else if (isSym(Sy::Dot) && !e->parenthesised && e->kind != Ek::Constant) {
                const Token& at = take();
                ExprPtr m = node(Ek::Member, at);
                if (peek().kind != Tk::Ident && peek().kind != Tk::Keyword) fail(QStringLiteral("Bezeichner erwartet"));
                m->name = take().text;
                m->a = std::move(e);
                setDepth(*m);
                e = std::move(m);
            } else {
                return e;
            }
        }
    }

    ExprPtr constant(const Token& at, Value v) {
        ExprPtr e = node(Ek::Constant, at);
        e->value = std::move(v);
        e->literal = true;
        return e;
    }

    ExprPtr primary() {
        const Token& t = peek();
        switch (t.kind) {
        case Tk::Number:
            take();
            if (t.longSuffix) return constant(t, Value::longInt(int64_t(t.number)));
            return constant(t, t.whole ? Value::whole(int64_t(t.number)) : Value::number(t.number));
        case Tk::String: take(); return constant(t, Value::text(t.text));
        case Tk::Date: take(); return constant(t, Value::date(t.number));
        case Tk::Ident: {
            take();
            checkAvailable(t);
            ExprPtr e = node(Ek::Name, t);
            e->name = t.text;
            return e;
        }
        case Tk::Keyword:
            switch (t.kw) {
            case Kw::True: take(); return constant(t, Value::boolean(true));
            case Kw::False: take(); return constant(t, Value::boolean(false));
            case Kw::Empty: take(); return constant(t, Value());
            case Kw::Null: take(); return constant(t, Value::null());
            case Kw::Nothing: take(); return constant(t, Value::object(ObjectId::Nothing));
            case Kw::New: throw errorAt(t.line, t.column, unavailable(QStringLiteral("New")));
            default: break;
            }
            break;
        case Tk::Sym:
            if (t.sy == Sy::LParen) {
                Nest n(*this);
                take();
                ExprPtr e = expression();
                expectSym(Sy::RParen, ")");
                e->parenthesised = true;
                return e;
            }
            break;
        default: break;
        }
        fail(QStringLiteral("Ausdruck erwartet"));
    }

    void checkAvailable(const Token& t) {
        static const char* const names[] = {"CreateObject", "GetObject", "Eval", "Execute", "ExecuteGlobal", "GetRef", "LoadPicture"};
        for (const char* n : names)
            if (t.text.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                throw errorAt(t.line, t.column, unavailable(QLatin1String(n)));
    }

    // --- statements
    Block block(bool topLevel) {
        Nest n(*this);
        Block b;
        for (;;) {
            skipSeparators();
            const Token& t = peek();
            if (t.kind == Tk::End) break;
            if (t.kind == Tk::Keyword && (t.kw == Kw::EndKw || t.kw == Kw::Else || t.kw == Kw::ElseIf ||
                                          t.kw == Kw::Case || t.kw == Kw::Loop || t.kw == Kw::Next || t.kw == Kw::Wend))
                break;
            const bool modifier = isKw(Kw::Private) || isKw(Kw::Public);
            if (isKw(Kw::Sub) || isKw(Kw::Function) ||
                (modifier && (isKw(Kw::Sub, 1) || isKw(Kw::Function, 1)))) {
                if (!topLevel) fail(QStringLiteral("Prozedurdefinition ist hier nicht zulässig"));
                if (modifier) take();
                procedure();
                continue;
            }
            if (StmtPtr s = statement()) b.push_back(std::move(s));
            endOfStatement();
        }
        return b;
    }

    StmtPtr stmt(Sk kind, const Token& at) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    void procedure() {
        const Token& at = peek();
        const bool isFunction = take().kw == Kw::Function;
        auto p = std::make_unique<Proc>();
        p->isFunction = isFunction;
        p->line = at.line;
        p->column = at.column;
        p->name = name();
        if (acceptSym(Sy::LParen) && !acceptSym(Sy::RParen)) {
            for (;;) {
                Param param;
                if (acceptKw(Kw::ByVal)) param.byRef = false;
                else acceptKw(Kw::ByRef);
                param.name = name();
                if (acceptSym(Sy::LParen)) expectSym(Sy::RParen, ")");
                for (const Param& q : p->params)
                    if (q.name.compare(param.name, Qt::CaseInsensitive) == 0)
                        fail(QStringLiteral("Name bereits definiert"));
                p->params.push_back(param);
                if (acceptSym(Sy::RParen)) break;
                expectSym(Sy::Comma, ")");
            }
        }
        lineEnd();
        inProc_ = isFunction ? 2 : 1;
        const int loops = loops_, fors = fors_;
        loops_ = fors_ = 0;
        p->body = block(false);
        inProc_ = 0;
        loops_ = loops;
        fors_ = fors;
        expectKw(Kw::EndKw, isFunction ? "End Function" : "End Sub");
        expectKw(isFunction ? Kw::Function : Kw::Sub, isFunction ? "End Function" : "End Sub");
        for (const auto& q : prog_.procs)
            if (q->name.compare(p->name, Qt::CaseInsensitive) == 0)
                throw errorAt(at.line, at.column, QStringLiteral("Name bereits definiert"));
        prog_.procs.push_back(std::move(p));
        lineEnd();
    }

    StmtPtr statement() {
        const Token& t = peek();
        if (t.kind == Tk::Ident) return nameStatement();
        if (t.kind != Tk::Keyword) fail(QStringLiteral("Anweisung erwartet"));
        switch (t.kw) {
        case Kw::Dim: take(); return dim(t, false);
        case Kw::Private: case Kw::Public:
            take();
            if (acceptKw(Kw::Const)) return constants(t);
            return dim(t, false);
        case Kw::ReDim: take(); return dim(t, true);
        case Kw::Const: take(); return constants(t);
        case Kw::If: return ifStatement();
        case Kw::For: return forStatement();
        case Kw::Do: return doStatement();
        case Kw::While: return whileStatement();
        case Kw::Select: return selectStatement();
        case Kw::Exit: return exitStatement();
        case Kw::On: return onError();
        case Kw::Option: {
            take();
            if (!isWord("explicit")) fail(QStringLiteral("'Explicit' erwartet"));
            take();
            prog_.explicitNames = true;
            return nullptr;
        }
        case Kw::Call: {
            take();
            StmtPtr s = stmt(Sk::Call, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            s->target = postfix();
            return s;
        }
        case Kw::Set: {
            take();
            StmtPtr s = stmt(Sk::Set, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            s->target = postfix();
            expectSym(Sy::Eq, "=");
            s->a = expression();
            return s;
        }
        case Kw::Erase: {
            take();
            StmtPtr s = stmt(Sk::Erase, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            s->target = primary();
            return s;
        }
        case Kw::Stop: take(); return nullptr;
        case Kw::Class: throw errorAt(t.line, t.column, unavailable(QStringLiteral("Class")));
        case Kw::With: throw errorAt(t.line, t.column, unavailable(QStringLiteral("With")));
        case Kw::GoTo: throw errorAt(t.line, t.column, unavailable(QStringLiteral("GoTo")));
        default: fail(QStringLiteral("Anweisung erwartet"));
        }
    }

    // name = value, name(args) = value, a.b = value, or a call:
    // name, name args, name(args), a.b args …
    StmtPtr nameStatement() {
        const Token& at = peek();
        if (at.text.compare(u"Execute", Qt::CaseInsensitive) == 0 ||
            at.text.compare(u"ExecuteGlobal", Qt::CaseInsensitive) == 0)
            checkAvailable(at);
        const size_t start = pos_;
        ExprPtr target = postfix();
        if (acceptSym(Sy::Eq)) {
            StmtPtr s = stmt(Sk::Assign, at);
            s->target = std::move(target);
            s->a = expression();
            return s;
        }
        StmtPtr s = stmt(Sk::Call, at);
        if (atStatementEnd()) {
            // Name (x): the bracket is the argument's, which passes it by value.
            s->parenByVal = target->hasArgs && target->args.size() == 1;
            s->target = std::move(target);
            return s;
        }
        // Arguments without brackets: read the callee again, without them.
        pos_ = start;
        ExprPtr callee = node(Ek::Name, peek());
        callee->name = take().text;
        while (acceptSym(Sy::Dot)) {
            ExprPtr m = node(Ek::Member, peek());
            if (peek().kind != Tk::Ident && peek().kind != Tk::Keyword) fail(QStringLiteral("Bezeichner erwartet"));
            m->name = take().text;
            m->a = std::move(callee);
            callee = std::move(m);
        }
        callee->hasArgs = true;
        for (;;) {
            callee->args.push_back(argument());
            if (!acceptSym(Sy::Comma)) break;
        }
        setDepth(*callee);
        s->target = std::move(callee);
        return s;
    }

    StmtPtr dim(const Token& at, bool redim) {
        StmtPtr s = stmt(Sk::Dim, at);
        s->redim = redim;
        if (redim && isWord("preserve")) {
            take();
            s->preserve = true;
        }
        for (;;) {
            DimItem item;
            const Token& nt = peek();
            item.target = node(Ek::Name, nt);
            item.target->name = name();
            if (isSym(Sy::LParen)) {
                item.array = true;
                item.sizes = bracketArguments();
                if (redim && item.sizes.empty()) fail(QStringLiteral("Ausdruck erwartet"));
            } else if (redim) {
                fail(QStringLiteral("'(' erwartet"));
            }
            s->dims.push_back(std::move(item));
            if (!acceptSym(Sy::Comma)) break;
        }
        return s;
    }

    StmtPtr constants(const Token& at) {
        StmtPtr s = stmt(Sk::Const, at);
        for (;;) {
            DimItem item;
            item.target = node(Ek::Name, peek());
            item.target->name = name();
            expectSym(Sy::Eq, "=");
            item.sizes.push_back(expression());
            s->dims.push_back(std::move(item));
            if (!acceptSym(Sy::Comma)) break;
        }
        return s;
    }

    // Statements up to the end of the line, for the one-line If.
    Block lineStatements() {
        Nest n(*this);
        Block b;
        ++oneLineIf_;
        for (;;) {
            if (peek().kind == Tk::Newline || peek().kind == Tk::End || isKw(Kw::Else)) break;
            if (peek().kind == Tk::Colon) {
                take();
                continue;
            }
            if (StmtPtr st = statement()) b.push_back(std::move(st));
            endOfStatement();
        }
        --oneLineIf_;
        return b;
    }

    StmtPtr ifStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::If, at);
        Branch first;
        first.cond = expression();
        expectKw(Kw::Then, "Then");
        if (peek().kind != Tk::Newline && peek().kind != Tk::End) {
            // One line: If c Then a : b Else c : d
            if (peek().kind == Tk::Colon) take();
            first.body = lineStatements();
            s->branches.push_back(std::move(first));
            if (acceptKw(Kw::Else)) {
                Branch otherwise;
                otherwise.body = lineStatements();
                s->branches.push_back(std::move(otherwise));
            }
            // An "End If" on the same line is tolerated.
            if (isKw(Kw::EndKw) && isKw(Kw::If, 1)) {
                take();
                take();
            }
            return s;
        }
        first.body = block(false);
        s->branches.push_back(std::move(first));
        while (isKw(Kw::ElseIf)) {
            take();
            Branch b;
            b.cond = expression();
            expectKw(Kw::Then, "Then");
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        if (acceptKw(Kw::Else)) {
            Branch b;
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        expectKw(Kw::EndKw, "End If");
        expectKw(Kw::If, "End If");
        return s;
    }

    StmtPtr forStatement() {
        const Token& at = take();
        StmtPtr s;
        if (isWord("each")) {
            take();
            s = stmt(Sk::ForEach, at);
            s->target = node(Ek::Name, peek());
            s->target->name = name();
            if (!isWord("in")) fail(QStringLiteral("'In' erwartet"));
            take();
            s->a = expression();
        } else {
            s = stmt(Sk::For, at);
            s->target = node(Ek::Name, peek());
            s->target->name = name();
            expectSym(Sy::Eq, "=");
            s->a = expression();
            expectKw(Kw::To, "To");
            s->b = expression();
            if (isWord("step")) {
                take();
                s->c = expression();
            }
        }
        lineEnd();
        ++fors_;
        s->body = block(false);
        --fors_;
        expectKw(Kw::Next, "Next");
        if (peek().kind == Tk::Ident) take();
        return s;
    }

    StmtPtr doStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::Do, at);
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            s->until = take().kw == Kw::Until;
            s->a = expression();
        }
        lineEnd();
        ++loops_;
        s->body = block(false);
        --loops_;
        expectKw(Kw::Loop, "Loop");
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            if (s->a) fail(QStringLiteral("Anweisungsende erwartet"));
            s->until = take().kw == Kw::Until;
            s->pre = false;
            s->a = expression();
        }
        return s;
    }

    StmtPtr whileStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::Do, at);
        s->a = expression();
        lineEnd();
        ++whiles_;
        s->body = block(false);
        --whiles_;
        expectKw(Kw::Wend, "Wend");
        return s;
    }

    StmtPtr selectStatement() {
        const Token& at = take();
        expectKw(Kw::Case, "Case");
        StmtPtr s = stmt(Sk::Select, at);
        s->a = expression();
        lineEnd();
        skipSeparators();
        bool sawElse = false;
        while (isKw(Kw::Case)) {
            if (sawElse) fail(QStringLiteral("'End Select' erwartet"));
            take();
            Branch b;
            if (acceptKw(Kw::Else)) {
                sawElse = true;
            } else {
                for (;;) {
                    CaseItem item;
                    if (acceptKw(Kw::Is)) {
                        item.is = true;
                        if (peek().kind != Tk::Sym) fail(QStringLiteral("Vergleichsoperator erwartet"));
                        switch (take().sy) {
                        case Sy::Eq: item.op = Op::Eq; break;
                        case Sy::Ne: item.op = Op::Ne; break;
                        case Sy::Lt: item.op = Op::Lt; break;
                        case Sy::Gt: item.op = Op::Gt; break;
                        case Sy::Le: item.op = Op::Le; break;
                        case Sy::Ge: item.op = Op::Ge; break;
                        default: fail(QStringLiteral("Vergleichsoperator erwartet"));
                        }
                        item.a = concatenation();
                    } else {
                        item.a = expression();
                        if (acceptKw(Kw::To)) {
                            item.range = true;
                            item.b = expression();
                        }
                    }
                    b.items.push_back(std::move(item));
                    if (!acceptSym(Sy::Comma)) break;
                }
            }
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        expectKw(Kw::EndKw, "End Select");
        expectKw(Kw::Select, "End Select");
        return s;
    }

    StmtPtr exitStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::Exit, at);
        const Token& what = peek();
        if (acceptKw(Kw::Do)) {
            if (loops_ == 0) throw errorAt(at.line, at.column, QStringLiteral("'Exit Do' außerhalb einer 'Do'-Schleife"));
            s->exitWhat = ExitWhat::Do;
        } else if (acceptKw(Kw::For)) {
            if (fors_ == 0) throw errorAt(at.line, at.column, QStringLiteral("'Exit For' außerhalb einer 'For'-Schleife"));
            s->exitWhat = ExitWhat::For;
        } else if (acceptKw(Kw::Sub) || acceptKw(Kw::Function)) {
            if (inProc_ != (what.kw == Kw::Function ? 2 : 1))
                throw errorAt(at.line, at.column, QStringLiteral("Ungültige 'Exit'-Anweisung"));
            s->exitWhat = ExitWhat::Proc;
        } else {
            fail(QStringLiteral("'Do', 'For', 'Sub' oder 'Function' erwartet"));
        }
        return s;
    }

    StmtPtr onError() {
        const Token& at = take();
        if (!isWord("error")) fail(QStringLiteral("'Error' erwartet"));
        take();
        if (isWord("resume")) {
            take();
            if (!acceptKw(Kw::Next)) fail(QStringLiteral("'Next' erwartet"));
            return stmt(Sk::OnErrorResume, at);
        }
        if (acceptKw(Kw::GoTo)) {
            if (peek().kind == Tk::Number && peek().number == 0) {
                take();
                return stmt(Sk::OnErrorGoto0, at);
            }
            throw errorAt(at.line, at.column, unavailable(QStringLiteral("On Error GoTo")));
        }
        fail(QStringLiteral("'Resume Next' oder 'GoTo 0' erwartet"));
    }

public:
    int startLine_ = 1, startColumn_ = 1;

private:
    std::vector<Token> t_;
    size_t pos_ = 0;
    Program& prog_;
    int depth_ = 0;
    int oneLineIf_ = 0;
    int inProc_ = 0;   // 1 Sub, 2 Function
    int loops_ = 0, fors_ = 0, whiles_ = 0;
};

}  // namespace

bool Compile(const QString& code, Program& out, SyntaxError& error) {
    try {
        Parser parser(Lexer(code).run(), out);
        parser.module();
        Resolve(out);
        return true;
    } catch (const SyntaxError& e) {
        error = e;
        return false;
    }
}

bool CompileStatement(const QString& code, Program& out, SyntaxError& error) {
    try {
        Parser parser(Lexer(code).run(), out);
        ExprPtr valueExpr;
        parser.statementOrExpression(valueExpr);
        if (valueExpr) {
            // The expression becomes the body's only statement: an assignment
            // to a hidden slot that the caller reads.
            auto s = std::make_unique<Stmt>();
            s->kind = Sk::Assign;
            s->line = parser.startLine_;
            s->column = parser.startColumn_;
            s->target = std::make_unique<Expr>();
            s->target->kind = Ek::Name;
            s->target->name = QString::fromLatin1(kValueName);
            s->a = std::move(valueExpr);
            out.body.push_back(std::move(s));
        }
        Resolve(out);
        return true;
    } catch (const SyntaxError& e) {
        error = e;
        return false;
    }
}

}  // namespace brenko::script::vb
