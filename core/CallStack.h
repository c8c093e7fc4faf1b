// The subroutine call stack, shared by calls, event handlers and macros.
#pragma once
#include <vector>

#include "core/LineTable.h"
#include "values/Limits.h"

namespace brenko {

class CallStack {
public:
    bool full() const { return int(items_.size()) >= kMaxCallDepth; }
    void push(LineNo line) { items_.push_back(line); }
    LineNo pop() {
        if (items_.empty()) return kNoLine;
        LineNo l = items_.back();
        items_.pop_back();
        return l;
    }
    int depth() const { return int(items_.size()); }
    // The line of the entry at i, 0 being the oldest.
    LineNo at(int i) const { return items_[size_t(i)]; }
    void cutTo(int depth) {
        if (depth >= 0 && depth < int(items_.size())) items_.resize(size_t(depth));
    }
    void clear() { items_.clear(); }

private:
    std::vector<LineNo> items_;
};

}  // namespace brenko
