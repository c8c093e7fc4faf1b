/*
 * Loads the serial port module at most once, on the first call to SerialModule, and keeps its
 * table, or null, for the rest of the run. SerialModuleLoaded reports whether that first call has
 * happened.
 */
#include "platform/SerialModule.h"

#include <cstdio>

#include "platform/OwnModule.h"

namespace brenko {

namespace {

bool g_loaded = false;

const SerialModuleApi* load() {
    // Set before loading, so it is true even when the load fails.
    g_loaded = true;
    const OwnModuleLoad m = LoadOwnModule("BRENKO_SERIAL_MODULE", QStringLiteral("libbrenko_serial.so"),
                                          "brenko_serial_module", [](const void* api) {
                                              const auto* a = static_cast<const SerialModuleApi*>(api);
                                              // Both size and version must match, so a module
                                              // built with another layout of SerialModuleApi is
                                              // refused.
                                              return a->size == sizeof(SerialModuleApi) &&
                                                     a->version == kSerialModuleVersion;
                                          });
    if (m.api) return static_cast<const SerialModuleApi*>(m.api);
    // The script sees a port that cannot be opened; the user learns why here.
    std::fprintf(stderr, "brenko: the serial port module cannot be loaded %s\n", m.failure.toLocal8Bit().constData());
    return nullptr;
}

}  // namespace

const SerialModuleApi* SerialModule() {
    static const SerialModuleApi* const api = load();
    return api;
}

bool SerialModuleLoaded() { return g_loaded; }

}  // namespace brenko
