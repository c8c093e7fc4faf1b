// Test helpers for the name registry: each guard installs a reader or hook
// for the length of one test and puts the former one back.
#pragma once
#include <QString>
#include <utility>

#include "values/SpecialNames.h"

namespace brenko::test {

struct ReaderGuard {
    QString key;
    PlaceholderReader before;
    ReaderGuard(const QString& k, PlaceholderReader r) : key(k), before(registerPlaceholder(k, std::move(r))) {}
    ~ReaderGuard() { registerPlaceholder(key, std::move(before)); }
};

template <typename Fn, Fn (*Set)(Fn)>
struct HookGuard {
    Fn before;
    explicit HookGuard(Fn fn) : before(Set(std::move(fn))) {}
    ~HookGuard() { Set(std::move(before)); }
};

using SetterGuard = HookGuard<SpecialSetter, &setSpecialSetter>;
using PluginGuard = HookGuard<PluginValues, &setPluginValues>;
using ViewGuard = HookGuard<ViewSelector, &setViewSelector>;
using PropertyGuard = HookGuard<ObjectPropertyReader, &setObjectPropertyReader>;

}  // namespace brenko::test
