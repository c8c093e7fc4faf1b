#include "ui/WindowSearch.h"

#include <utility>

#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Pattern.h"

namespace brenko {

namespace {

// "KEYWORD=" after the "#", any case, blanks around the keyword allowed.
bool takeKeyword(const QString& text, QStringView keyword, QString& rest) {
    const QString body = TrimBlanks(text.mid(1));
    const qsizetype eq = body.indexOf(u'=');
    if (eq < 0) return false;
    if (!equalsNoCase(TrimBlanks(body.left(eq)), keyword.toString())) return false;
    rest = TrimBlanks(body.mid(eq + 1));
    return !rest.isEmpty();
}

}  // namespace

WindowQuery ParseWindowQuery(const QString& text) {
    WindowQuery query;
    query.pattern = text;
    const QString t = TrimBlanks(text);
    if (!t.startsWith(u'#')) return query;
    QString rest;
    if (takeKeyword(t, u"NUMMER", rest)) {
        query.kind = WindowQuery::Kind::Handle;
        query.first = rest;
    } else if (takeKeyword(t, u"POSITION", rest)) {
        const qsizetype semi = rest.indexOf(u';');
        query.kind = WindowQuery::Kind::Position;
        query.first = TrimBlanks(semi < 0 ? rest : rest.left(semi));
        query.second = semi < 0 ? QString() : TrimBlanks(rest.mid(semi + 1));
    }
    return query;
}

SearchHit FindWindowByPattern(const std::vector<WindowNode>& topLevel, const QString& text, WindowHandle after,
                              const std::function<QString(WindowHandle)>& className) {
    const QString pattern = upper(text.isEmpty() ? QStringLiteral("*") : text);
    bool skipping = after != 0;
    // Depth first with a stack of our own: a tree of any depth cannot
    // exhaust the call stack.
    std::vector<std::pair<const WindowNode*, int>> stack;
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) stack.emplace_back(&*it, 1);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (skipping) {
            if (node->handle == after) skipping = false;
        } else if (node->visible && !node->title.isEmpty() && MatchPattern(upper(node->title), pattern)) {
            return {node->handle, node->title, depth};
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.emplace_back(&*it, depth + 1);
    }
    if (after != 0 || text.isEmpty()) return {};
    // Titles with pattern characters in them ("Datei [1]") are still found
    // by their exact text, then a window by its class; neither sets a depth.
    for (const WindowNode& w : topLevel)
        if (w.title == text) return {w.handle, w.title, 0};
    if (className)
        for (const WindowNode& w : topLevel)
            if (equalsNoCase(className(w.handle), text)) return {w.handle, w.title, 0};
    return {};
}

}  // namespace brenko
