// How deep a recursive reader of script input may go (expressions, compiled
// expressions, placeholders). A script can nest as deep as it likes, and
// handlers run nested inside window events and dialogs, so a reader may
// start with much of the stack already in use. Each reader therefore stops
// at two bounds and treats the cut like any other bad input:
//  - its own depth limit, the same on every machine, chosen so that its
//    deepest nesting takes a small part of an ordinary 8 MB stack;
//  - the room left on this thread's stack, which holds a reserve back for
//    what a level does at its end (a report, a dialog, the error label).
#pragma once
#include <cstddef>

namespace brenko {

// What a reader's deepest nesting may take of the stack by its depth limit:
// depth limit = kReaderStackBudget / bytes per level (measured in an
// optimised build; a sanitizer build takes several times as much, which
// the room check catches).
inline constexpr std::size_t kReaderStackBudget = 256 * 1024;

// True while this thread's stack has `need` bytes and the reserve left
// below the caller. The reserve is a quarter of the stack, at least 64 KB
// and at most 256 KB (twice that in sanitizer builds, whose frames are
// larger); true when the bounds cannot be found.
bool HasStackRoom(std::size_t need = 0);

// One level of a recursive reader: counts itself into `depth` for its
// lifetime and holds (ok()) while the depth stays within `limit` and the
// stack has room.
class NestingLevel {
public:
    NestingLevel(int& depth, int limit) : depth_(depth), ok_(++depth <= limit && HasStackRoom()) {}
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool ok() const { return ok_; }

private:
    int& depth_;
    bool ok_;
};

}  // namespace brenko
