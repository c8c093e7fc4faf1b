// The lexer of VBScript: literals (texts, numbers in decimal, hex and octal,
// dates in the fixed literal form), names and keywords, symbols, line breaks
// (CR LF, LF or CR) and ":" as statement ends.
#include "script/VbLexer.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "platform/DateTime.h"

namespace brenko::script::vb {

// Builds the message text for features this runtime rejects. The parser throws it for New, Class,
// With, GoTo, On Error GoTo labels and the names in checkAvailable.
QString Unavailable(const QString& what) {
    return what + QStringLiteral(" ist in dieser Laufzeitumgebung nicht verfügbar");
}

namespace {

// Built once on first use. Keys are lower case, so the lexer must lowercase a name before looking
// it up. Any name missing from this table stays an identifier; "each", "in", "step", "error",
// "resume", "explicit" and "preserve" are therefore matched by spelling in the parser.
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


class Lexer {
public:
    explicit Lexer(const QString& code) : s_(code) {}

    // Always ends with exactly one Tk::End token. The parser relies on this: its peek clamps to
    // the last token, so reading past the end keeps returning End.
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
    // Returns a null QChar past the end, so one- and two-character look-ahead never indexes out of
    // range.
    QChar at(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }
    void advance() { ++i_; ++column_; }
    void newline() {
        // Treats CR LF as one break. A lone LF or a lone CR also counts once. The line number goes
        // up by one and the column resets to 1.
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
            // Skips to the break but not over it. The line break still becomes a Newline token and
            // ends the statement.
            if (c == u'\'') {
                skipToLineEnd();
                continue;
            }
            // Line continuation: "_" at the end of a line (blanks after it allowed).
            if (c == u'_') {
                qsizetype k = i_ + 1;
                while (k < s_.size() && (s_[k] == u' ' || s_[k] == u'\t')) ++k;
                // Everything up to and including the break is consumed, so the next line joins the
                // current statement without a Newline token. A "_" at the very end of the text is
                // accepted and simply ends the input.
                if (k >= s_.size() || isNewline(s_[k])) {
                    column_ += int(k - i_);
                    i_ = k;
                    if (i_ < s_.size()) newline();
                    continue;
                }
                // A "_" that is not a continuation is an error here, because names must start with
                // a letter.
                throw ErrorAt(line_, column_, QStringLiteral("Ungültiges Zeichen"));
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
        // A leading point followed by a digit starts a number: ".5" is 0.5. A point followed by
        // anything else becomes Sy::Dot for member access.
        if (c.isDigit() || (c == u'.' && at(i_ + 1).isDigit())) return numberLiteral(line, column);
        // Only one character of look-ahead decides this. "&" directly before H, O or a digit
        // always starts a radix literal, never a concatenation. A digit after "&" means octal.
        if (c == u'&' && (at(i_ + 1) == u'H' || at(i_ + 1) == u'h' || at(i_ + 1) == u'O' || at(i_ + 1) == u'o' ||
                          at(i_ + 1).isDigit()))
            return radixLiteral(line, column);
        // Names start with a letter and may continue with letters, digits and "_".
        if (c.isLetter()) {
            qsizetype k = i_;
            while (k < s_.size() && (s_[k].isLetterOrNumber() || s_[k] == u'_')) ++k;
            Token t = make(Tk::Ident, line, column);
            t.text = s_.mid(i_, k - i_);
            column_ += int(k - i_);
            i_ = k;
            const QString lower = t.text.toLower();
            // Rem works like the apostrophe. The recursive next() then returns the Newline or End
            // that follows.
            if (lower == u"rem") {
                skipToLineEnd();
                return next();
            }
            // The token keeps the spelling as written in text even when it becomes a keyword. The
            // parser uses that text for member names such as obj.End.
            const auto it = keywords().constFind(lower);
            if (it != keywords().constEnd()) {
                t.kind = Tk::Keyword;
                t.kw = *it;
            }
            return t;
        }
        // The bracketed form allows any characters up to "]", including blanks. No keyword lookup
        // happens, so [end] is an ordinary identifier.
        if (c == u'[') {   // a bracketed name
            const qsizetype close = s_.indexOf(u']', i_);
            if (close < 0) throw ErrorAt(line, column, QStringLiteral("']' erwartet"));
            Token t = make(Tk::Ident, line, column);
            t.text = s_.mid(i_ + 1, close - i_ - 1);
            column_ += int(close + 1 - i_);
            i_ = close + 1;
            // The position has already moved past "]", but the throw ends the whole run, so that
            // does not matter. A bracket that closes only on a later line is rejected.
            if (t.text.contains(u'\n') || t.text.contains(u'\r')) throw ErrorAt(line, column, QStringLiteral("']' erwartet"));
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
            // Two-character operators are tried before the single "<" or ">".
            if (at(i_) == u'>') { advance(); t.sy = Sy::Ne; }
            else if (at(i_) == u'=') { advance(); t.sy = Sy::Le; }
            else t.sy = Sy::Lt;
            break;
        case '>':
            if (at(i_) == u'=') { advance(); t.sy = Sy::Ge; }
            else t.sy = Sy::Gt;
            break;
        default: throw ErrorAt(line, column, QStringLiteral("Ungültiges Zeichen"));
        }
        return t;
    }

    Token stringLiteral(int line, int column) {
        advance();
        QString value;
        for (;;) {
            // A string may not span a line break. Reaching a break or the end of the text before
            // the closing quote is an error.
            if (i_ >= s_.size() || isNewline(s_[i_]))
                throw ErrorAt(line, column, QStringLiteral("Nicht abgeschlossene Zeichenfolgenkonstante"));
            if (s_[i_] == u'"') {
                advance();
                // A doubled quote inside a string stands for one quote: "a""b" yields a"b.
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
        // The exponent is consumed only when digits follow the sign. In "1e" the number is 1, and
        // "e" is lexed next as a name.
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
        // A whole number above the 32-bit signed range is kept as a Double: 3000000000 gives whole
        // == false.
        t.whole = whole && t.number <= 2147483647.0;
        if (!std::isfinite(t.number)) throw ErrorAt(line, column, QStringLiteral("Überlauf"));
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
        // Base 8 is the default and covers both "&O17" and "&17".
        if (s_[k] == u'H' || s_[k] == u'h') { base = 16; ++k; }
        else if (s_[k] == u'O' || s_[k] == u'o') ++k;
        const qsizetype start = k;
        // isxdigit receives only ASCII characters; the < 128 test rejects non-Latin digits that
        // toLatin1 would map.
        while (k < s_.size() && (base == 16 ? isxdigit(s_[k].toLatin1()) && s_[k].unicode() < 128
                                              : (s_[k] >= u'0' && s_[k] <= u'7'))) ++k;
        if (k == start) throw ErrorAt(line, column, QStringLiteral("Ungültige Zahl"));
        bool ok = false;
        const quint64 n = s_.mid(start, k - start).toULongLong(&ok, base);
        if (!ok || n > 0xFFFFFFFFull) throw ErrorAt(line, column, QStringLiteral("Überlauf"));
        // A trailing "&" is counted in k - start, which makes the next line choose 32 bits.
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
        // The literal ends at the next "#". An empty body, a missing "#" or a line break inside
        // the body is an error.
        const qsizetype close = s_.indexOf(u'#', i_ + 1);
        const QString body = close < 0 ? QString() : s_.mid(i_ + 1, close - i_ - 1).trimmed();
        if (close < 0 || body.contains(u'\n') || body.contains(u'\r') || body.isEmpty())
            throw ErrorAt(line, column, QStringLiteral("Ungültiges Datum"));
        double serial = 0;
        if (!readDate(body, serial)) throw ErrorAt(line, column, QStringLiteral("Ungültiges Datum"));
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
            // A year written with one or two digits is placed into a century: 12/14/29 becomes
            // 2029, and 12/14/45 becomes 1945.
            if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
            date = QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
            hasDate = true;
        }
        if (hasDate) {
            // A calendar date that does not exist, such as 2/30/2026, makes QDate invalid and
            // fails the literal.
            if (!date.isValid()) return false;
            rest = rest.mid(m.capturedLength()).trimmed();
        }
        double time = 0;
        if (!rest.isEmpty()) {
            // The time must fill the rest of the body. Seconds and AM/PM are optional; a missing
            // seconds group reads as 0.
            static const QRegularExpression tm(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
            const auto t = tm.match(rest);
            if (!t.hasMatch()) return false;
            int h = t.captured(1).toInt();
            const int mi = t.captured(2).toInt(), se = t.captured(3).toInt();
            const QString ap = t.captured(4).toLower();
            if (!ap.isEmpty()) {
                if (h < 1 || h > 12) return false;
                // With AM/PM the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12, and 2 PM
                // becomes 14.
                h = h % 12 + (ap == u"pm" ? 12 : 0);
            }
            if (h > 23 || mi > 59 || se > 59) return false;
            time = SerialFromTime(h, mi, se);
        } else if (!hasDate) {
            return false;
        }
        serial = hasDate ? SerialFromDate(date) : 0;
        // For a negative day serial the time is subtracted instead of added. The fractional part
        // then carries the same sign as the day.
        serial = serial >= 0 ? serial + time : serial - time;
        return true;
    }

    const QString& s_;
    qsizetype i_ = 0;
    int line_ = 1, column_ = 1;
};


}  // namespace

// The Lexer keeps a reference to code, which lives as long as this call needs it.
std::vector<Token> Tokenize(const QString& code) { return Lexer(code).run(); }

}  // namespace brenko::script::vb
