// libFuzzer target: any bytes as a wave file. The reader either refuses
// them or gives whole frames that lie inside the input.
#include "media/SoundWave.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto w = ParseWave(bytes);
    if (!w) return 0;
    if (w->bytesPerFrame() <= 0 || w->samples.size() % w->bytesPerFrame() != 0) __builtin_trap();
    if (w->samples.size() > bytes.size() || w->durationMs() < 0) __builtin_trap();
    return 0;
}
