// libFuzzer target: the media-control command strings. Each line of the
// input is one command string, sent to the same devices in turn; every
// reply is bounded and no command may block: the clock jumps an hour at
// every reading, so a waited play ends at once. A short wave on drive C:
// gives "open" something to play.
#include <QFile>

#include "media/Multimedia.h"
#include "platform/Clock.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

namespace {

struct JumpingClock : Clock {
    mutable int64_t now = 0;
    int64_t monotonicMs() const override { return now += 3'600'000; }
};

QByteArray tinyWave() {
    QByteArray w("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x08\0\0\0", 44);
    return w + QByteArray(8, '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->services.clock = std::make_unique<JumpingClock>();
    static const bool written = [&] {
        QFile f(rt->paths().driveC() + QStringLiteral("/t.wav"));
        return f.open(QIODevice::WriteOnly) && f.write(tinyWave()) > 0;
    }();
    (void)written;
    MediaDevices devices(*rt);
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    for (const QString& line : lines) {
        QString reply;
        const int code = devices.send(line, reply);
        if (code < 0 || MediaErrorText(code).isEmpty() || reply.size() > 200) __builtin_trap();
    }
    return 0;
}
