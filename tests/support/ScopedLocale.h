// Fixes the locale profile for the lifetime of a test fixture and puts the
// previous one back afterwards.
#pragma once
#include <QString>

#include "platform/Locale.h"

namespace brenko::test {

class ScopedLocale {
public:
    explicit ScopedLocale(const QString& name = QStringLiteral("de_DE")) : before_(CurrentLocale()) {
        SetCurrentLocale(LocaleForName(name));
    }
    ~ScopedLocale() { SetCurrentLocale(before_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    LocaleProfile before_;
};

}  // namespace brenko::test
