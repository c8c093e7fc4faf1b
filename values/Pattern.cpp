#include "values/Pattern.h"

#include <vector>

namespace brenko {

namespace {

// Matches one bracket list starting at p[pi] == '['; sets end to the index
// after ']'. Returns -1 for a malformed list (no closing bracket).
int matchList(const QString& p, qsizetype pi, QChar c, qsizetype& end) {
    qsizetype i = pi + 1;
    bool negate = false;
    if (i < p.size() && p[i] == u'!') { negate = true; ++i; }
    bool hit = false;
    bool first = true;
    for (; i < p.size(); ++i) {
        if (p[i] == u']' && !first) break;
        first = false;
        if (p[i] == u']') break;
        if (i + 2 < p.size() && p[i + 1] == u'-' && p[i + 2] != u']') {
            if (c >= p[i] && c <= p[i + 2]) hit = true;
            i += 2;
        } else if (p[i] == c) {
            hit = true;
        }
    }
    if (i >= p.size()) return -1;
    end = i + 1;
    return (hit != negate) ? 1 : 0;
}

}  // namespace

bool MatchPattern(const QString& text, const QString& pattern) {
    // Iterative match with one backtrack point per "*": linear in practice,
    // never recursive, so long texts cannot exhaust the stack.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    const qsizetype tn = text.size(), pn = pattern.size();
    while (t < tn) {
        if (p < pn) {
            QChar pc = pattern[p];
            if (pc == u'*') {
                starP = ++p;
                starT = t;
                continue;
            }
            bool ok = false;
            qsizetype next = p + 1;
            if (pc == u'?') ok = true;
            else if (pc == u'#') ok = text[t].isDigit() && text[t].unicode() < 128;
            else if (pc == u'[') {
                int r = matchList(pattern, p, text[t], next);
                if (r < 0) ok = false;
                else ok = r == 1;
            } else ok = pc == text[t];
            if (ok) {
                p = next;
                ++t;
                continue;
            }
        }
        if (starP < 0) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pn && pattern[p] == u'*') ++p;
    return p == pn;
}

}  // namespace brenko
