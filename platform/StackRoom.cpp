#include "platform/StackRoom.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace brenko {

namespace {

struct StackBounds {
    bool known = false;
    bool asked = false;
    std::uintptr_t low = 0;   // the lowest usable address (the stack grows down)
    std::size_t size = 0;
    std::size_t reserve = 0;
};

#ifdef BRENKO_SANITIZED
constexpr std::size_t kMostReserve = 512 * 1024;
#else
constexpr std::size_t kMostReserve = 256 * 1024;
#endif
constexpr std::size_t kLeastReserve = 64 * 1024;

// Asked once per thread. For the main thread the C library derives the
// bounds from the stack limit (ulimit -s) in force when it is asked.
StackBounds& bounds() {
    thread_local StackBounds b;
    if (b.asked) return b;
    b.asked = true;
    b.reserve = kMostReserve;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void* addr = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0) {
        pthread_attr_getguardsize(&attr, &guard);
        guard = std::min(guard, size / 2);
        b.low = reinterpret_cast<std::uintptr_t>(addr) + guard;
        b.size = size - guard;
        b.known = true;
        b.reserve = std::clamp(b.size / 4, kLeastReserve, kMostReserve);
    }
    pthread_attr_destroy(&attr);
    return b;
}

}  // namespace

bool HasStackRoom(std::size_t need) {
    const StackBounds& b = bounds();
    if (!b.known) return true;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here > b.low && here - b.low >= need + b.reserve;
}

}  // namespace brenko
