#include "system/SerialPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/Text.h"
#include "system/IniFile.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "platform/Application.h"

namespace brenko {

namespace {

// Read time-out per character while receiving.
constexpr int kPollMs = 10;

SerialState& serialState(Runtime& rt) {
    if (!rt.services.serial) rt.services.serial = std::make_shared<SerialState>();
    SerialState& s = *rt.services.serial;
    if (!s.cleanupRegistered) {
        s.cleanupRegistered = true;
        // Only closes: the command that opened a port still holds it and
        // notices the closed port when the message processing returns.
        std::weak_ptr<SerialState> weak = rt.services.serial;
        rt.addCleanup(kCleanSerial, [weak] {
            if (auto state = weak.lock())
                for (SerialPortDevice* p : state->open) p->close();
        });
    }
    return s;
}

qint32 baudOfSpeed(speed_t s) {
    static const std::pair<speed_t, qint32> kSpeeds[] = {
        {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
        {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
        {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
        {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
        {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
        {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
    };
    for (const auto& [speed, baud] : kSpeeds)
        if (speed == s) return baud;
    return 0;
}

// The line settings a device has now, so that opening it through the
// module (which applies all of them) changes none of them.
void readLineSettings(int fd, SerialLine& out) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    if (const qint32 baud = baudOfSpeed(::cfgetospeed(&t))) out.baud = baud;
    switch (t.c_cflag & CSIZE) {
    case CS5: out.dataBits = 5; break;
    case CS6: out.dataBits = 6; break;
    case CS7: out.dataBits = 7; break;
    default: out.dataBits = 8; break;
    }
    if (!(t.c_cflag & PARENB)) out.parity = SerialParity::None;
    else if (t.c_cflag & CMSPAR) out.parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
    else out.parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
    out.stopBits = (t.c_cflag & CSTOPB) ? SerialStopBits::Two : SerialStopBits::One;
    if (t.c_cflag & CRTSCTS) out.flow = SerialFlow::Hardware;
    else if (t.c_iflag & (IXON | IXOFF)) out.flow = SerialFlow::Software;
}

}  // namespace

QString SerialDevice(Runtime& rt, const QString& portName) {
    if (const std::optional<QString> mapped = SettingValue(rt, QStringLiteral("Ports"), portName);
        mapped && !mapped->isEmpty())
        return mapped->startsWith(u'/') ? *mapped : rt.paths().toNative(*mapped);
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(portName);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    return n > 0 ? QStringLiteral("/dev/ttyS") + QString::number(n - 1) : QString();
}

SerialSettings SplitSerialSettings(const QString& text) {
    const QStringList f = (text + QStringLiteral(",,,")).split(u',');
    return SerialSettings{TrimBlanks(f[0]), TrimBlanks(f[1]), TrimBlanks(f[2]), TrimBlanks(f[3])};
}

SerialLink::SerialLink(Runtime& rt) : rt_(rt) {
    serialState(rt);
    state_ = rt.services.serial;
}

SerialLink::~SerialLink() { close(); }

void SerialLink::close() {
    if (!port_) return;
    if (port_->isOpen()) port_->close();
    auto& open = state_->open;
    open.erase(std::remove(open.begin(), open.end(), port_.get()), open.end());
    port_.reset();
}

bool SerialLink::open(const QString& device, int& err) {
    close();
    if (device.isEmpty()) {
        err = ENOENT;
        return false;
    }
    // Held open until the module has the device, so that the line is not
    // hung up in between.
    const int probe = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        err = errno;
        return false;
    }
    SerialLine now;
    readLineSettings(probe, now);

    const SerialModuleApi* module = SerialModule();
    if (!module) {
        ::close(probe);
        err = ENOENT;
        return false;
    }
    EnsureApplication();   // the port is served by the event loop
    port_ = module->open(device, now, &err);
    ::close(probe);
    if (!port_) return false;
    state_->open.push_back(port_.get());
    return true;
}

void SerialLink::apply(const SerialSettings& s) {
    if (!port_ || !port_->isOpen()) return;
    if (!s.baud.isEmpty()) {
        const double baud = ReadNumber(s.baud);
        if (baud >= 1 && baud <= 1.0e8) port_->setBaudRate(qint32(baud));
    }
    if (!s.parity.isEmpty()) {
        const QString p = upper(s.parity);
        // Another letter switches checking on with the parity as it is.
        if (p == u"N") port_->setParity(SerialParity::None);
        else if (p == u"E") port_->setParity(SerialParity::Even);
        else if (p == u"O") port_->setParity(SerialParity::Odd);
        else if (p == u"S") port_->setParity(SerialParity::Space);
    }
    if (!s.dataBits.isEmpty()) {
        const double bits = ReadNumber(s.dataBits);
        if (bits >= 5 && bits <= 8) port_->setDataBits(int(bits));
    }
    if (!s.stopBits.isEmpty()) {
        const SerialStopBits stop = (s.stopBits == u"1.5" || s.stopBits == u"1,5") ? SerialStopBits::OneAndHalf
                                    : s.stopBits == u"2"                         ? SerialStopBits::Two
                                                                                 : SerialStopBits::One;
        port_->setStopBits(stop);   // a device without one and a half keeps its value
    }
    port_->clearError();
}

namespace {

// Waits until the port has sent what it holds, or until the time the bytes
// need at the port's speed (and some) has passed: a device that never takes
// them must not hang the script.
void drain(SerialPortDevice& port, qint64 bytes) {
    const qint64 baud = std::max<qint32>(port.baudRate(), 50);
    QElapsedTimer timer;
    timer.start();
    const qint64 limitMs = bytes * 11 * 1000 / baud + 2000;
    while (port.isOpen() && port.bytesToWrite() > 0 && timer.elapsed() < limitMs) port.waitForBytesWritten(50);
}

}  // namespace

void SerialLink::send(const QByteArray& bytes, bool modemEscape) {
    if (!port_ || !port_->isOpen()) return;
    if (modemEscape) {
        // The escape needs silence on the line around it; no messages are
        // processed here.
        QThread::sleep(1);
        port_->write("+++", 3);
        drain(*port_, 3);
        QThread::sleep(1);
    }
    port_->write(bytes.constData(), bytes.size());
    drain(*port_, bytes.size());
}

QString SerialLink::receive(const ReceiveRequest& request) {
    QString got;
    if (!port_) return got;
    const Clock& clock = *rt_.services.clock;
    const int64_t start = clock.monotonicMs();
    EventPump& pump = EventPump::instance();
    for (;;) {
        if (!rt_.run.noMessagePump) pump.pump();
        // The program may have ended meanwhile; its clean-up closed the port.
        if (rt_.run.stop || rt_.run.ended || !port_->isOpen()) break;
        if (request.timeoutMs > 0 && clock.monotonicMs() - start >= request.timeoutMs) {
            got.clear();
            break;
        }
        char c = 0;
        if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(kPollMs)) {
            // A device that has gone away answers at once; do not spin.
            if (port_->resourceError()) QThread::msleep(kPollMs);
            continue;
        }
        if (port_->read(&c, 1) != 1) continue;
        got += ansiChar(uchar(c));
        if (request.count > 0 && got.size() >= request.count) break;
        if (!request.endText.isEmpty()) {
            if (got.endsWith(request.endText)) break;
        } else if (c == '\n') {
            got.chop(got.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
            break;
        }
    }
    return got;
}

}  // namespace brenko
