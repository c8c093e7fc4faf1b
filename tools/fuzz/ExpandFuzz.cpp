// libFuzzer target: any bytes as a compressed setup file, and as a program
// file with a version resource. Expansion ends, never writes past the length
// the header gives, and a file without the signature stays as it is.
#include "system/SetupFiles.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As it came, and with each signature in front.
    const QByteArray forms[] = {
        bytes,
        QByteArray("SZDD\x88\xF0\x27\x33" "A", 9) + bytes,
        QByteArray("SZ \x88\xF0\x27\x33\xD1", 8) + bytes,
    };
    for (const QByteArray& f : forms) {
        const ExpandResult r = ExpandSetupFile(f);
        if (r.status == ExpandResult::Plain && r.bytes != f) __builtin_trap();
        if (r.status == ExpandResult::Damaged && !r.bytes.isEmpty()) __builtin_trap();
        if (r.status == ExpandResult::Expanded && r.bytes.size() > f.size() * 9 + 16) __builtin_trap();
        (void)FileVersionOf(f);
    }
    return 0;
}
