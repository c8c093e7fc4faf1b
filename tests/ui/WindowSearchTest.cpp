// The window search over a tree of windows: the query forms, the
// depth-first pattern walk with its depth, the continuing search, and the
// title and class fallbacks. No display: the trees are made here.
#include <gtest/gtest.h>

#include <QHash>

#include "ui/WindowSearch.h"

namespace brenko {
namespace {

WindowNode node(WindowHandle h, const char* title, bool visible, std::vector<WindowNode> children = {}) {
    return {h, QString::fromUtf8(title), visible, std::move(children)};
}

// 1 "Editor - a.txt"       visible
//   11 "OK"                visible
//   12 "Editor innen"      visible
//     121 "Tief"           visible
// 2 ""                     visible, no title
//   21 "Unter Editor"      visible
// 3 "editor klein"         hidden
//   31 "Versteckt Kind"    visible below a hidden window
// 4 "Datei [1]"            visible, pattern characters in the title
// 5 "Rechner"              visible, class "KCalc"
std::vector<WindowNode> desktop() {
    return {node(1, "Editor - a.txt", true, {node(11, "OK", true), node(12, "Editor innen", true, {node(121, "Tief", true)})}),
            node(2, "", true, {node(21, "Unter Editor", true)}),
            node(3, "editor klein", false, {node(31, "Versteckt Kind", true)}),
            node(4, "Datei [1]", true),
            node(5, "Rechner", true)};
}

QString classOf(WindowHandle w) {
    static const QHash<WindowHandle, QString> classes = {{1, "Gedit"}, {5, "KCalc"}};
    return classes.value(w);
}

TEST(WindowSearchTest, FindsByPatternDepthAndFallbacks) {
    struct Case {
        const char* text;
        WindowHandle after;
        WindowHandle found;
        int depth;
    } cases[] = {
        {"Editor*", 0, 1, 1},
        {"editor*", 0, 1, 1},          // any case
        {"*innen", 0, 12, 2},          // a child, before the next top-level window
        {"Tief", 0, 121, 3},
        {"Unter*", 0, 21, 2},          // below an untitled window
        {"Versteckt*", 0, 31, 2},      // below a hidden one: children are walked all the same
        {"", 0, 1, 1},                 // empty: any titled window
        {"Nichts da", 0, 0, 0},
        // not by the pattern (hidden; "[1]" is a list), by the exact title
        {"editor klein", 0, 3, 0},
        {"Datei [1]", 0, 4, 0},
        {"datei [1]", 0, 0, 0},        // the exact title is exact
        // then by class, in any case
        {"kcalc", 0, 5, 0},
        {"Gedit", 0, 1, 0},
        // continuing: after the target, an empty pattern is "*", no fallbacks
        {"Editor*", 1, 12, 2},
        {"*Editor*", 12, 21, 2},
        {"*Editor*", 21, 0, 0},
        {"", 121, 21, 2},
        {"Datei [1]", 1, 0, 0},
        {"kcalc", 1, 0, 0},
        {"*", 99, 0, 0},               // the target has gone: nothing after it
    };
    const std::vector<WindowNode> tree = desktop();
    for (const Case& c : cases) {
        const SearchHit hit = FindWindowByPattern(tree, QString::fromUtf8(c.text), c.after, classOf);
        EXPECT_EQ(hit.handle, c.found) << c.text << " after " << c.after;
        EXPECT_EQ(hit.depth, c.depth) << c.text << " after " << c.after;
        if (c.found == 121) {
            EXPECT_EQ(hit.title, QStringLiteral("Tief"));
        }
    }
}

// Searching on after each hit visits every visible titled window once, in
// tree order, then finds nothing.
TEST(WindowSearchTest, ContinuingVisitsEachMatchOnceInTreeOrder) {
    const std::vector<WindowNode> tree = desktop();
    std::vector<WindowHandle> seen;
    SearchHit hit = FindWindowByPattern(tree, QString(), 0, classOf);
    while (hit.handle && seen.size() < 20) {
        seen.push_back(hit.handle);
        hit = FindWindowByPattern(tree, QString(), hit.handle, classOf);
    }
    EXPECT_EQ(seen, (std::vector<WindowHandle>{1, 11, 12, 121, 21, 31, 4, 5}));

    // and the same over many windows: 5,000 top-level ones, every third hidden
    std::vector<WindowNode> many;
    for (WindowHandle h = 1; h <= 5000; ++h) many.push_back(node(h, "Fenster", h % 3 != 0));
    size_t count = 0;
    WindowHandle last = 0;
    for (hit = FindWindowByPattern(many, QStringLiteral("FENSTER"), 0, nullptr); hit.handle;
         hit = FindWindowByPattern(many, QStringLiteral("FENSTER"), hit.handle, nullptr)) {
        EXPECT_GT(hit.handle, last);
        EXPECT_NE(hit.handle % 3, 0u);
        last = hit.handle;
        ++count;
    }
    EXPECT_EQ(count, 3334u);
}

// A chain of windows deeper than any call stack holds.
TEST(WindowSearchTest, DeepTreeIsWalkedWithoutRecursion) {
    WindowNode leaf = node(200001, "Blatt", true);
    for (WindowHandle h = 200000; h >= 1; --h) {
        WindowNode parent = node(h, "", true);
        parent.children.push_back(std::move(leaf));
        leaf = std::move(parent);
    }
    std::vector<WindowNode> tree;
    tree.push_back(std::move(leaf));
    const SearchHit hit = FindWindowByPattern(tree, QStringLiteral("blatt"), 0, nullptr);
    EXPECT_EQ(hit.handle, 200001u);
    EXPECT_EQ(hit.depth, 200001);
    // the tree goes the same way: iteratively, or the test crashes here
    while (!tree.empty() && !tree.back().children.empty()) {
        WindowNode next = std::move(tree.back().children.back());
        tree.back() = std::move(next);
    }
}

TEST(WindowSearchTest, QueryForms) {
    using K = WindowQuery::Kind;
    struct Case {
        const char* text;
        K kind;
        const char* first;
        const char* second;
    } cases[] = {
        {"#NUMMER=12", K::Handle, "12", ""},
        {" #nummer = 3+4 ", K::Handle, "3+4", ""},
        {"#POSITION=10;20", K::Position, "10", "20"},
        {"# Position = 5 ; 6", K::Position, "5", "6"},
        {"#POSITION=7", K::Position, "7", ""},
        // an empty value or another keyword: a title pattern
        {"#NUMMER=", K::Pattern, "", ""},
        {"#POSITION=  ", K::Pattern, "", ""},
        {"#12", K::Pattern, "", ""},
        {"#FARBE=1", K::Pattern, "", ""},
        {"NUMMER=1", K::Pattern, "", ""},
        {"Editor*", K::Pattern, "", ""},
        {"", K::Pattern, "", ""},
    };
    for (const Case& c : cases) {
        const WindowQuery s = ParseWindowQuery(QString::fromUtf8(c.text));
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.first, QString::fromUtf8(c.first)) << c.text;
        EXPECT_EQ(s.second, QString::fromUtf8(c.second)) << c.text;
        if (c.kind == K::Pattern) {
            EXPECT_EQ(s.pattern, QString::fromUtf8(c.text)) << c.text;
        }
    }
}

}  // namespace
}  // namespace brenko
