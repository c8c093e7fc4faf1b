#include "platform/LazyServices.h"

#include "platform/Application.h"

namespace brenko {

template <class Service>
Service& LazyService<Service>::real() const {
    if (!real_) {
        EnsureApplication();
        // The maker may have put the real one in place already.
        if (!real_ && make_) real_ = make_();
        if (!real_) real_ = std::make_unique<Service>();
    }
    return *real_;
}

template class LazyService<WindowSystem>;
template class LazyService<Desktop>;
template class LazyService<FontRegistry>;

// A dialog service has no useful base: the batch one answers for it.
template <>
DialogService& LazyService<DialogService>::real() const {
    if (!real_) {
        EnsureApplication();
        if (make_) real_ = make_();
        if (!real_) real_ = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{});
    }
    return *real_;
}

void LazyWindowSystem::pushDefaultPointer() {
    if (!s_.made()) {
        ++heldHere_;
        return;
    }
    s_.real().pushDefaultPointer();
}

void LazyWindowSystem::popDefaultPointer() {
    if (heldHere_ > 0) {
        --heldHere_;
        return;
    }
    s_.real().popDefaultPointer();
}

}  // namespace brenko
