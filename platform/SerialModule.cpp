#include "platform/SerialModule.h"

#include <cstdio>

#include "platform/OwnModule.h"

namespace brenko {

namespace {

bool g_loaded = false;

const SerialModuleApi* load() {
    g_loaded = true;
    const OwnModuleLoad m = LoadOwnModule("BRENKO_SERIAL_MODULE", QStringLiteral("libbrenko_serial.so"),
                                          "brenko_serial_module", [](const void* api) {
                                              const auto* a = static_cast<const SerialModuleApi*>(api);
                                              return a->size == sizeof(SerialModuleApi) &&
                                                     a->version == kSerialModuleVersion;
                                          });
    if (m.api) return static_cast<const SerialModuleApi*>(m.api);
    // The script sees a port that cannot be opened; the user learns why here.
    const QString where = m.tried.isEmpty() ? QStringLiteral("libbrenko_serial.so") : m.tried.join(QStringLiteral(", "));
    const QString why = m.switchedOff ? QStringLiteral("switched off (BRENKO_SERIAL_MODULE is empty)")
                        : !m.why.isEmpty() ? m.why
                                           : QStringLiteral("not found");
    std::fprintf(stderr, "brenko: the serial port module cannot be loaded (%s): %s\n", where.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
    return nullptr;
}

}  // namespace

const SerialModuleApi* SerialModule() {
    static const SerialModuleApi* const api = load();
    return api;
}

bool SerialModuleLoaded() { return g_loaded; }

}  // namespace brenko
