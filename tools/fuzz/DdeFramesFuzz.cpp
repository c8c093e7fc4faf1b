// libFuzzer target: any bytes as what a peer sends on a DDE conversation,
// fed in pieces whose sizes the first byte chooses. Every frame the reader
// gives encodes back to bytes that read as the same frame; a refused stream
// stays refused; the reader always wants at least one more byte.
#include "platform/DdeFrames.h"

using namespace brenko;

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool same(const DdeFrame& a, const DdeFrame& b) {
    return a.kind == b.kind && a.conversation == b.conversation && a.step == b.step && a.application == b.application &&
           a.topic == b.topic && a.item == b.item && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    DdeFrameReader reader;
    bool bad = false;
    for (qsizetype at = 0; at < n; at += piece) {
        require(reader.wanted() >= 1);
        reader.feed(bytes + at, std::min(piece, n - at));
        DdeFrame f;
        for (;;) {
            const DdeFrameReader::Status st = reader.next(f);
            if (st == DdeFrameReader::Status::NeedMore) {
                require(!bad);
                break;
            }
            if (st == DdeFrameReader::Status::Bad) {
                require(!reader.error().isEmpty());
                bad = true;
                break;
            }
            require(!bad);
            const QByteArray again = EncodeDdeFrame(f);
            require(!again.isEmpty());
            DdeFrameReader check;
            check.feed(again);
            DdeFrame g;
            require(check.next(g) == DdeFrameReader::Status::Frame);
            require(same(f, g));
            require(check.next(g) == DdeFrameReader::Status::NeedMore);
        }
    }
    return 0;
}
