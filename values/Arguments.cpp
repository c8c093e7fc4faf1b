/*
 * Takes script argument texts apart: blank trimming, options read one at a time with single-quoted
 * values, splits at bars, at other separators and at "=" or "ÿ", and text and escape replacement.
 * The splitters share trimUnlessKept, so keepSpaces means the same in each, and SplitLineO finds
 * its split point through LastTopLevelBar. A missing separator is reported as an empty returned
 * part.
 */
#include "values/Arguments.h"

#include "platform/Text.h"

namespace brenko {

namespace {

void trimUnlessKept(QString& s, bool keepSpaces) {
    if (!keepSpaces) s = TrimBlanks(s);
}

}  // namespace

QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    // Nothing to trim: the argument itself is returned, sharing its data instead of copying a
    // slice.
    if (b == 0 && e == text.size()) return text;
    return text.mid(b, e - b);
}

// Every character outside a value is a letter; only a quote directly after the letter opens a
// value. Example "T'Hallo'X": letter T, value "Hallo", pos 8; then X with pos 9; the third call
// sees pos 9 at the end and returns false.
bool GetNextOption(const QString& text, qsizetype& pos, QChar& letter, QString& value) {
    value.clear();
    if (pos < 0 || pos >= text.size()) {
        pos = -1;
        return false;
    }
    letter = upperAnsi(text[pos]);
    ++pos;
    if (pos < text.size() && text[pos] == u'\'') {
        const qsizetype close = text.indexOf(u'\'', pos + 1);
        if (close >= 0) {
            value = text.mid(pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            value = text.mid(pos + 1);
            // Past the end, so the next call stops.
            pos = text.size() + 1;
        }
    }
    return true;
}

QString OptionLetters(const QString& text) {
    QString out;
    qsizetype pos = 0;
    QChar l;
    QString value;
    while (GetNextOption(text, pos, l, value)) out += l;
    return out;
}

qsizetype LastTopLevelBar(QStringView text) {
    const qsizetype first = text.indexOf(u'|');
    if (first < 0) return -1;
    qsizetype split = first;
    // With a single bar the quotes are not looked at. Example "a|'x|y'": scanning back, the quotes
    // enclose the bar at 4, so the split is the bar at 1.
    if (text.lastIndexOf(u'|') != first) {
        // Backwards from the end: the first bar outside a quoted value. An
        // unbalanced quote leaves the first bar as the split point.
        bool inside = false;
        // The scan stops at the first bar, where an unbalanced quote still counts as inside.
        for (qsizetype i = text.size() - 1; i >= first; --i) {
            const QChar c = text[i];
            if (c == u'\'') {
                inside = !inside;
            } else if (c == u'|' && !inside) {
                split = i;
                break;
            }
        }
    }
    return split;
}

QString SplitLineO(QString& text, bool keepSpaces) {
    const qsizetype split = LastTopLevelBar(text);
    // No bar: text is trimmed (unless keepSpaces) but keeps all its characters.
    if (split < 0) {
        trimUnlessKept(text, keepSpaces);
        return QString();
    }
    // The result part is returned untrimmed, unlike SplitAtFirst, which trims both parts.
    QString rest = text.mid(split + 1);
    text.truncate(split);
    trimUnlessKept(text, keepSpaces);
    return rest;
}

QString SplitAtFirst(QString& text, const QString& separator, bool keepSpaces) {
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    // Nothing found: text is left untrimmed here, whereas SplitLine1 trims it.
    if (at < 0) return QString();
    QString rest = text.mid(at + separator.size());
    text.truncate(at);
    trimUnlessKept(text, keepSpaces);
    trimUnlessKept(rest, keepSpaces);
    return rest;
}

QString SplitAtBar(QString& text, bool keepSpaces) { return SplitAtFirst(text, QStringLiteral("|"), keepSpaces); }

QString SplitLine1(QString& text, QChar separator, bool keepSpaces) {
    const qsizetype first = text.indexOf(separator);
    qsizetype split = first;
    const qsizetype quote = text.indexOf(u'"');
    // Only a quote before the first separator matters; a separator ahead of any quote splits at
    // once. For "\"C:\Mein Ordner\x.exe\" /s" with a blank, the blank inside the quotes is passed
    // over and the split is after the closing quote.
    if (first >= 0 && quote >= 0 && quote < first) {
        split = -1;
        bool inside = true;
        for (qsizetype i = quote + 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'"') {
                inside = !inside;
            } else if (c == separator && !inside) {
                split = i;
                break;
            }
        }
    }
    // A separator found only inside quotes: no split, text kept whole.
    if (split < 0) {
        trimUnlessKept(text, keepSpaces);
        return QString();
    }
    QString rest = text.mid(split + 1);
    text.truncate(split);
    trimUnlessKept(text, keepSpaces);
    trimUnlessKept(rest, keepSpaces);
    return rest;
}

NameValue SplitVarName(const QString& text) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return {text, QString()};
    // Neither part is trimmed; a second "=" stays in the value.
    return {text.left(eq), text.mid(eq + 1)};
}

QString TakeItem(QString& text, const QString& separator, bool keepSpaces) {
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) return QString();
    QString item = text.left(at);
    // The separator is removed along with the item; "a | b|c" gives "a" and leaves "b|c".
    text.remove(0, at + separator.size());
    trimUnlessKept(item, keepSpaces);
    trimUnlessKept(text, keepSpaces);
    return item;
}

QString TakeItemAtBar(QString& text, bool keepSpaces) { return TakeItem(text, QStringLiteral("|"), keepSpaces); }

void StripQuotes(QString& text) {
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.mid(1, text.size() - 2);
}

NameFlags SplitFlags(const QString& text) {
    const qsizetype at = text.indexOf(QChar(u'\u00FF'));
    if (at < 0) return {text, QString()};
    // The flags part keeps the "ÿ" as its first character.
    return {text.left(at), text.mid(at)};
}

void ReplaceText(QString& text, const QString& search, const QString& replacement, bool ignoreCase) {
    // An empty search or text changes nothing.
    if (search.isEmpty() || text.isEmpty()) return;
    if (!ignoreCase) {
        text.replace(search, replacement, Qt::CaseSensitive);
        return;
    }
    // Upper-casing keeps every character in place, so positions found in the
    // upper-case copy hold for the text itself.
    const QString hay = upper(text);
    const QString needle = upper(search);
    qsizetype at = hay.indexOf(needle);
    if (at < 0) return;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        // Matches never overlap: "aaa" with "aa" is replaced once.
        from = at + needle.size();
        at = hay.indexOf(needle, from);
    }
    out += QStringView(text).mid(from);
    text = std::move(out);
}

// One pass; the replacements hold no "^", so the order of the three
// escapes does not matter.
void ReplaceEscapes(QString& text) {
    qsizetype at = text.indexOf(u'^');
    if (at < 0) return;
    QString out;
    qsizetype from = 0;
    // A "^" as the last character ends the loop and stays as written.
    while (at >= 0 && at + 1 < text.size()) {
        QStringView rep;
        switch (text[at + 1].unicode()) {
        case u'M': rep = u"\r\n"; break;
        case u'T': rep = u"\t"; break;
        case u'E': rep = u"\x1b"; break;
        default: break;
        }
        // An unknown escape stays; the search resumes at the next character, so "^^M" becomes "^"
        // followed by a line break.
        if (rep.isNull()) {
            at = text.indexOf(u'^', at + 1);
            continue;
        }
        // Space is reserved only once the first escape is found.
        if (out.isNull()) out.reserve(text.size());
        out += QStringView(text).mid(from, at - from);
        out += rep;
        from = at + 2;
        at = text.indexOf(u'^', from);
    }
    // No escape replaced: text keeps its own data.
    if (from == 0) return;
    out += QStringView(text).mid(from);
    text = std::move(out);
}

}  // namespace brenko
