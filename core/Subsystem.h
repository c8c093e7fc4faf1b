// The state a subsystem keeps in the run context.
//
// The run context (core/Runtime.h) holds each subsystem's state by its own
// type: the type is only declared in core/ and defined in the subsystem's
// layer (UiState in ui/, MediaState in media/, ...). The subsystem makes its
// state where the type is whole, and the handle keeps the function that
// deletes it, so core/ needs no more than the name, and no caller casts:
// reading one subsystem's state as another's does not compile.
//
//     // core/Runtime.h               // ui/UiState.cpp
//     class UiState;                   UiState& Ui(Runtime& rt) {
//     SubsystemHandle<UiState> ui;         if (!rt.ui) rt.ui.emplace(rt);
//                                          return *rt.ui;
//                                      }
#pragma once
#include <memory>
#include <utility>

namespace brenko {

template <class State>
class SubsystemHandle {
public:
    // Makes the state; only where State is a whole type (its own layer).
    // A former state goes first.
    template <class... Args>
    State& emplace(Args&&... args) {
        ptr_.reset();
        ptr_ = Owner(new State(std::forward<Args>(args)...), [](State* s) { delete s; });
        return *ptr_;
    }
    void reset() { ptr_.reset(); }

    State* get() const { return ptr_.get(); }
    State& operator*() const { return *ptr_; }
    State* operator->() const { return ptr_.get(); }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    using Owner = std::unique_ptr<State, void (*)(State*)>;
    Owner ptr_{nullptr, nullptr};
};

}  // namespace brenko
