// The format service's entry points: sections, the kind of a picture, the
// named forms, and text pictures.
#include "platform/Format.h"

#include "platform/DateTime.h"
#include "platform/FormatParts.h"
#include "platform/Text.h"

namespace brenko {

namespace format {

QStringList splitSections(const QString& picture) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (c == u'"') quoted = !quoted;
        if (c == u'\\' && !quoted && i + 1 < picture.size()) {
            cur += c;
            cur += picture[++i];
            continue;
        }
        if (c == u';' && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

qsizetype amPmLength(QStringView s, qsizetype i) {
    for (QStringView word : {QStringView(u"am/pm"), QStringView(u"a/p"), QStringView(u"ampm")})
        if (s.size() - i >= word.size() && s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return word.size();
    return 0;
}

PictureKind kindOf(QStringView s) {
    bool digits = false, date = false;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        // AM/PM, A/P and AMPM make a date picture even on their own.
        if (const qsizetype n = amPmLength(s, i)) {
            date = true;
            i += n - 1;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'@': case u'&': case u'<': case u'>': case u'!':
            return PictureKind::Text;
        case u'0': case u'#':
            digits = true;
            break;
        case u'd': case u'm': case u'y': case u'h': case u'n': case u's': case u'w': case u'q': case u'c': case u't':
            date = true;
            break;
        default:
            break;
        }
    }
    // Digit placeholders win: letters in "0 Stück" are literal text.
    return digits || !date ? PictureKind::Number : PictureKind::Date;
}

QString formatTextSection(const QString& text, QStringView s) {
    struct Piece {
        bool placeholder;
        QChar kind;       // '@' or '&'
        QString literal;
    };
    std::vector<Piece> pieces;
    bool lowerCase = false, upperCase = false, leftToRight = false;
    int places = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            pieces.push_back({false, QChar(), s.mid(i + 1, stop - i - 1).toString()});
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) pieces.push_back({false, QChar(), QString(s[++i])});
        } else if (c == u'@' || c == u'&') {
            pieces.push_back({true, c, QString()});
            ++places;
        } else if (c == u'<') {
            lowerCase = true;
        } else if (c == u'>') {
            upperCase = true;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            pieces.push_back({false, QChar(), QString(c)});
        }
    }
    // "<" and ">" together cancel out.
    const QString t = upperCase == lowerCase ? text : upperCase ? upper(text) : lower(text);
    QString out;
    if (places == 0) {
        for (const Piece& p : pieces) out += p.literal;
        return out + t;
    }
    // Each placeholder shows one character, taken from the left; what does
    // not fit follows at the end. A shorter text leaves the first
    // placeholders empty, or with "!" the last ones ("@" a blank there,
    // "&" nothing).
    const int len = int(t.size());
    const int empty = leftToRight ? 0 : std::max(places - len, 0);
    int index = 0;   // placeholders seen so far, from the left
    for (const Piece& p : pieces) {
        if (!p.placeholder) {
            out += p.literal;
            continue;
        }
        const int at = index - empty;
        if (at >= 0 && at < len) out += t[at];
        else if (p.kind == u'@') out += u' ';
        ++index;
    }
    if (len > places) out += QStringView(t).mid(places);
    return out;
}

}  // namespace format

using namespace format;

QString FormatNumber(double value, const QString& picture) {
    if (picture.isEmpty()) return GeneralNumberText(value, 15);
    QString out;
    if (formatNamedNumber(value, picture, out) || formatNamedDate(value, picture, out)) return out;
    const QStringList sections = splitSections(picture);
    const PictureKind kind = kindOf(sections[0]);
    if (kind == PictureKind::Text) return FormatText(GeneralNumberText(value, 15), picture);

    QString section = sections[0];
    double v = value;
    bool withMinus = true;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        v = -value;
        withMinus = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
        withMinus = false;
    }
    if (section.isEmpty()) return GeneralNumberText(value, 15);
    if (kindOf(section) == PictureKind::Date) {
        // A number that is no date is written as it is.
        if (!formatDateSection(value, section, out)) out = GeneralNumberText(value, 15);
        return out;
    }
    return formatNumberSection(v, section, withMinus);
}

QString FormatText(const QString& text, const QString& picture) {
    if (picture.isEmpty()) return text;
    const QStringList sections = splitSections(picture);
    if (kindOf(sections[0]) == PictureKind::Text) {
        const QString& section = text.isEmpty() && sections.size() >= 2 ? sections[1] : sections[0];
        return formatTextSection(text, section);
    }
    // Only date pictures read the text as a date, and they try that first:
    // a number text's thousands separators may group any way, so under a
    // German locale "31.01.2005" would read as a number too. A number
    // picture reads "1.5" as 15 there, never as 1 May.
    QString named;
    const bool numberPicture = formatNamedNumber(0, picture, named) ||
                               (kindOf(sections[0]) == PictureKind::Number && !formatNamedDate(0, picture, named));
    DateReading date;
    if (!numberPicture && ReadDateTime(text, date)) return FormatNumber(date.serial, picture);
    double v = 0;
    if (ReadLocaleNumber(text, v, true)) return FormatNumber(v, picture);
    return text;
}

QString FormatValue(const QString& value, const QString& picture) { return FormatText(value, picture); }

}  // namespace brenko
