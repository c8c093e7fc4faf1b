// libFuzzer target: any bytes as a Windows or enhanced metafile, played onto
// an image no larger than the limits here (small, so that every input plays
// quickly). Playback ends, whatever the records claim, with an image of the
// size the header gives or with none.
#include "media/Metafile.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnsureApplication();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    constexpr int kMaxSide = 512;
    constexpr qint64 kMaxBytes = qint64(1) << 20;
    const QSize expected = MetafileSize(bytes, kMaxSide, kMaxBytes);
    const QImage img = RenderMetafile(bytes, kMaxSide, kMaxBytes);
    if (expected.isEmpty() ? !img.isNull() : img.size() != expected) __builtin_trap();
    if (!img.isNull() && qint64(img.width()) * img.height() * 4 > kMaxBytes) __builtin_trap();
    return 0;
}
