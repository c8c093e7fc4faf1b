// The search for a window of any program by a window query: a
// handle ("#NUMMER=n"), a screen point ("#POSITION=x;y") or a title pattern
// in the pattern language of names. The pattern walk is pure logic over a
// tree of windows that the window system gives (platform/gui/
// ForeignWindows.h), so that it can be tested and fuzzed without a display.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gui/ForeignWindows.h"

namespace brenko {

// What a query asks for. Handle and Position carry their
// expressions unevaluated; everything else is a title pattern.
struct WindowQuery {
    enum class Kind { Pattern, Handle, Position };
    Kind kind = Kind::Pattern;
    QString pattern;   // Pattern: the text as given
    QString first;     // Handle: n; Position: x
    QString second;    // Position: y
};

// "#NUMMER=n" and "#POSITION=x;y" (keywords in any case, blanks around
// them ignored); a keyword form with nothing after "=" is a pattern.
WindowQuery ParseWindowQuery(const QString& text);

struct SearchHit {
    WindowHandle handle = 0;   // 0: nothing found
    QString title;
    int depth = 0;             // 1 for a top-level window, 2 for its children, ...; 0 by title or class
};

// The pattern walk: depth first from the top-level windows in the order
// given, children of every window (visible or not) before its next sibling;
// a visible window with a non-empty title that matches the pattern (both
// upper-cased) ends it. after != 0: windows are skipped up to and including
// that one, and an empty pattern means "*". Without a match, when after is
// 0 and the text is not empty, a top-level window whose title is exactly
// the text is taken, else one whose class is the text (any case).
// className is asked only for that last step.
SearchHit FindWindowByPattern(const std::vector<WindowNode>& topLevel, const QString& text, WindowHandle after,
                              const std::function<QString(WindowHandle)>& className);

// A window title as the search and the names give it: at most 300
// characters.
inline constexpr int kTitleLimit = 300;

}  // namespace brenko
