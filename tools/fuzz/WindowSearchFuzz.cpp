// libFuzzer target: the window search over a tree of windows. The first
// line of the input is the query; every further line is a window,
// its depth the number of leading blanks (at most one more than the line
// before), then "+" for a visible or "-" for a hidden one, then its title.
// Each search must end; searching on after each hit must visit the matching
// windows once each, in tree order, and then find nothing.

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "tools/fuzz/FuzzSupport.h"
#include "ui/WindowSearch.h"

using namespace brenko;

namespace {

// Appends the window to the children of the last window at depth - 1.
void add(std::vector<WindowNode>& top, int depth, WindowNode n) {
    std::vector<WindowNode>* level = &top;
    for (int d = 0; d < depth && !level->empty(); ++d) level = &level->back().children;
    level->push_back(std::move(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    const QString text = lines.front();
    (void)ParseWindowQuery(text);
    std::vector<WindowNode> top;
    std::unordered_map<WindowHandle, size_t> order;   // handle -> position in tree order
    int depth = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& l = lines[i];
        qsizetype blanks = 0;
        while (blanks < l.size() && l[blanks] == u' ') ++blanks;
        depth = std::min(int(blanks), i == 1 ? 0 : depth + 1);
        const QString rest = l.mid(blanks);
        const WindowHandle h = WindowHandle(i);
        add(top, depth, {h, rest.mid(1).left(kTitleLimit), rest.startsWith(u'+'), {}});
        order[h] = size_t(i);
    }
    // The class of a window: its title backwards.
    auto className = [&](WindowHandle w) {
        const QString t = w < WindowHandle(lines.size()) ? lines[qsizetype(w)] : QString();
        QString r = t;
        std::reverse(r.begin(), r.end());
        return r;
    };
    SearchHit hit = FindWindowByPattern(top, text, 0, className);
    if (hit.handle && !order.count(hit.handle)) std::abort();
    size_t visits = 0, last = 0;
    // Only pattern hits (depth > 0) are where a continued search goes on.
    for (hit = hit.depth > 0 ? hit : SearchHit{}; hit.handle; hit = FindWindowByPattern(top, text, hit.handle, className)) {
        const size_t at = order.at(hit.handle);
        if (at <= last || ++visits > order.size()) std::abort();
        last = at;
    }
    return 0;
}
