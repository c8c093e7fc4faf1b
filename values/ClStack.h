// clStack: a container of values used as a stack or, with FiFoMode, as a
// queue. The variable store keeps its save stack in one; plugins and other
// subsystems may use it for their own values.
#pragma once
#include <deque>
#include <utility>

namespace brenko {

template <typename T>
class clStack {
public:
    bool FiFoMode = false;

    // Appends a value; returns the new count.
    int Push(T value) {
        items_.push_back(std::move(value));
        return Count();
    }
    // The most recent value (the oldest with FiFoMode); a default value when
    // the container is empty, as callers rely on popping an empty stack.
    T Pop() {
        if (items_.empty()) return T();
        T out;
        if (FiFoMode) {
            out = std::move(items_.front());
            items_.pop_front();
        } else {
            out = std::move(items_.back());
            items_.pop_back();
        }
        return out;
    }
    int Count() const { return int(items_.size()); }
    // Empties the container; returns the former count.
    int Clear() {
        const int n = Count();
        items_.clear();
        return n;
    }

private:
    std::deque<T> items_;
};

}  // namespace brenko
