// libFuzzer target: any bytes as a standard MIDI file. The reader either
// refuses them or gives a timing whose length is bounded and whose tick for
// any moment lies within the file.
#include "media/Midi.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto t = ParseMidiFile(bytes);
    if (!t) return 0;
    if (t->lengthMs < 0 || t->lengthMs > 24ll * 3600 * 1000 || t->ticks < 0 || t->segments.empty()) __builtin_trap();
    for (int64_t ms : {int64_t(0), t->lengthMs / 2, t->lengthMs, t->lengthMs + 1000}) {
        const int64_t tick = t->tickAt(ms);
        if (tick < 0 || tick > t->ticks) __builtin_trap();
    }
    return 0;
}
