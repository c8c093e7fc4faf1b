// Splitting the "|"-separated parts of the INI and registry commands.
#pragma once
#include <QString>
#include <QStringList>

namespace brenko {

// Splits text at its first count-1 bars into exactly count parts (the last
// part keeps any further bars; missing parts are empty). Nothing is trimmed.
//
// With skipPlaceholders, a bar inside a [placeholder] does not count: for
// commands that split their stored argument first and substitute the parts
// afterwards, so that a substituted value can never move the split points
// (a value holding "|A" must not turn a write into a delete).
inline QStringList SplitCommandParts(const QString& text, int count, bool skipPlaceholders) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && parts.size() < count - 1; ++i) {
        const QChar c = text[i];
        if (c == u'[' && skipPlaceholders) {
            // Jump to the matching "]"; an unmatched "[" is an ordinary character.
            int depth = 0;
            qsizetype j = i;
            for (; j < text.size(); ++j) {
                if (text[j] == u'[') ++depth;
                else if (text[j] == u']' && --depth == 0) break;
            }
            if (j < text.size()) i = j;
        } else if (c == u'|') {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    while (parts.size() < count) parts << QString();
    return parts;
}

}  // namespace brenko
