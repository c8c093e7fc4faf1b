#include "values/Pattern.h"

namespace brenko {

namespace {

enum ListResult { kNoMatch, kMatch, kMalformed };

// The bracket list at p[at] == '['; end becomes the index after its "]".
ListResult matchList(QStringView p, qsizetype at, QChar c, qsizetype& end) {
    qsizetype i = at + 1;
    bool negate = false;
    if (i < p.size() && p[i] == u'!') {
        negate = true;
        ++i;
    }
    bool hit = false;
    for (; i < p.size() && p[i] != u']'; ++i) {
        if (i + 2 < p.size() && p[i + 1] == u'-' && p[i + 2] != u']') {
            if (c >= p[i] && c <= p[i + 2]) hit = true;
            i += 2;
        } else if (p[i] == c) {
            hit = true;
        }
    }
    if (i >= p.size()) return kMalformed;
    end = i + 1;
    return hit != negate ? kMatch : kNoMatch;
}

}  // namespace

bool MatchPattern(QStringView text, QStringView pattern) {
    // Every element but "*" takes exactly one character, so one backtrack
    // point (the last "*") is enough: no recursion, and at most
    // text x pattern steps however the stars are placed.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    const qsizetype tn = text.size(), pn = pattern.size();
    auto skipEmptyLists = [&] {
        while (p + 1 < pn && pattern[p] == u'[' && pattern[p + 1] == u']') p += 2;
    };
    while (t < tn) {
        skipEmptyLists();
        if (p < pn) {
            const QChar pc = pattern[p];
            if (pc == u'*') {
                starP = ++p;
                starT = t;
                continue;
            }
            bool ok = false;
            qsizetype next = p + 1;
            if (pc == u'?') {
                ok = true;
            } else if (pc == u'#') {
                ok = text[t] >= u'0' && text[t] <= u'9';
            } else if (pc == u'[') {
                const ListResult r = matchList(pattern, p, text[t], next);
                if (r == kMalformed) return false;
                ok = r == kMatch;
            } else {
                ok = pc == text[t];
            }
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
    for (;;) {
        skipEmptyLists();
        if (p < pn && pattern[p] == u'*') ++p;
        else break;
    }
    return p == pn;
}

}  // namespace brenko
