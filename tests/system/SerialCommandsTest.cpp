// Command 46 end to end over a pseudo-terminal: the script's COM port is the
// slave side (mapped in Brenko.INI), the test plays the device on the master.
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/Text.h"
#include "core/ProgramEnd.h"
#include "system/IniFile.h"
#include "system/SerialPort.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

// The device side of a pseudo-terminal pair.
class Device {
public:
    Device() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    ~Device() {
        stop();
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return !slave_.isEmpty(); }
    const QString& slave() const { return slave_; }
    int master() const { return master_; }

    // Answers the next request that ends with until: records it and the
    // line settings the port had then, and sends the reply.
    void respond(QByteArray until, QByteArray reply) {
        stop();
        worker_ = std::thread([this, until = std::move(until), reply = std::move(reply)] {
            request = readUntil(until, 5000);
            ::tcgetattr(master_, &seen);
            if (!reply.isEmpty()) (void)!::write(master_, reply.constData(), size_t(reply.size()));
        });
    }
    void stop() {
        if (worker_.joinable()) worker_.join();
    }
    // Drops what a command left unread on the port's side.
    void flushInput() {
        const int fd = ::open(slave_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return;
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }

    // What came from the port until the text or the time-out.
    QByteArray readUntil(const QByteArray& until, int timeoutMs) {
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!got.endsWith(until)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) break;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));   // no slave open (EIO) yet
                continue;
            }
            got.append(buf, n);
        }
        return got;
    }

    QByteArray request;
    termios seen{};

private:
    int master_ = -1;
    QString slave_;
    std::thread worker_;
};

class SerialCommandsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(device.ok());
        IniStorage::clearCache();
        // COM3 is the pseudo-terminal; COM4 names a device that is not there.
        QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
        QFile ini(prefix() + QStringLiteral("/drive_c/WINDOWS/Brenko.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Ports]\r\nCOM3=" + device.slave().toLocal8Bit() + "\r\nCOM4=/dev/gibt-es-nicht\r\n");
    }
    Device device;
};

TEST_F(SerialCommandsTest, SendsALineAndReceivesTheReply) {
    device.respond("\r\n", "Antwort \xDF\r\nRest");
    auto r = run(QStringLiteral(".title T\n"
                                "serial V=C'3'B'9600,N,8,1'T'Hallo ä €'RE\n"));
    device.stop();
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    EXPECT_EQ(device.request, QByteArray("Hallo \xE4 \x80\r\n"));
    EXPECT_EQ(r.var(QStringLiteral("V")), QStringLiteral("Antwort ß"));
    EXPECT_EQ(::cfgetospeed(&device.seen), speed_t(B9600));
    EXPECT_EQ(device.seen.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(device.seen.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    // The port is closed after the command.
    EXPECT_TRUE(r.rt->services.serial->open.empty());
}

TEST_F(SerialCommandsTest, WhatEndsReceiving) {
    struct Case {
        const char* options;
        QByteArray reply;
        QString want;
    };
    const Case cases[] = {
        {"W'OK'", "abc OK rest\r\n", QStringLiteral("abc OK")},
        {"A'3'", "123456", QStringLiteral("123")},
        {"A'10'", "12\r\n34", QStringLiteral("12")},   // a line end ends it without W
        {"E", "x\ny\n", QStringLiteral("x")},
        {"W'¶'", "a\xB6" "b", QStringLiteral("a¶")},         // "¶" stays a character here
        {"EO'0,5'", "ohne Zeilenende", QString()},      // the time-out drops what came
    };
    for (const Case& c : cases) {
        device.flushInput();
        device.respond("?", c.reply);
        auto r = run(QStringLiteral(".title T\nset V=alt\nserial V=C'3'T'?'") + QString::fromUtf8(c.options) + u'\n');
        device.stop();
        EXPECT_EQ(r.var(QStringLiteral("V")), c.want) << c.options;
    }
}

TEST_F(SerialCommandsTest, TimeOutWithoutReplyAndSendOnly) {
    device.respond("nur", QByteArray());
    auto r = run(QStringLiteral(".title T\n"
                                "set V=alt\n"
                                "set X=alt\n"
                                "serial X=C'3'T'nur'\n"
                                "serial V=C'3'EO'0.3'\n"));
    device.stop();
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(device.request, QByteArray("nur"));
    EXPECT_EQ(r.var(QStringLiteral("X")), QStringLiteral("alt"));   // nothing to receive, nothing stored
    EXPECT_EQ(r.var(QStringLiteral("V")), QString());
}

// A pseudo-terminal always has 8 data bits and no parity enable bit, so the
// speed, the odd-parity bit and the stop bits show what the command set.
TEST_F(SerialCommandsTest, SettingsChangeOnlyTheFieldsGiven) {
    termios t{};
    ASSERT_EQ(::tcgetattr(device.master(), &t), 0);
    ::cfsetspeed(&t, B4800);
    t.c_cflag = (t.c_cflag & ~PARODD) | CSTOPB;
    ASSERT_EQ(::tcsetattr(device.master(), TCSANOW, &t), 0);

    device.respond("?", "\n");
    run(QStringLiteral(".title T\nserial V=C'3'B' , o'T'?'E\n"));
    device.stop();
    EXPECT_EQ(::cfgetospeed(&device.seen), speed_t(B4800));
    EXPECT_EQ(device.seen.c_cflag & (PARODD | CSTOPB), tcflag_t(PARODD | CSTOPB));

    device.respond("?", "\n");
    run(QStringLiteral(".title T\nserial V=C'3'B'19200,E,7,1'T'?'E\n"));
    device.stop();
    EXPECT_EQ(::cfgetospeed(&device.seen), speed_t(B19200));
    EXPECT_EQ(device.seen.c_cflag & (PARODD | CSTOPB), tcflag_t(0));

    // Without B the speed is 9600, the rest as the device has it.
    device.respond("?", "\n");
    run(QStringLiteral(".title T\nserial V=C'3'T'?'E\n"));
    device.stop();
    EXPECT_EQ(::cfgetospeed(&device.seen), speed_t(B9600));
    EXPECT_EQ(device.seen.c_cflag & CSTOPB, tcflag_t(CSTOPB));
}

TEST_F(SerialCommandsTest, PortThatCannotBeOpenedIsReported) {
    auto r = run(QStringLiteral(".title T\n"
                                "set V=alt\n"
                                "serial V=C'7'T'x'E\n"
                                "set W=alt\n"
                                "serial W=C'4'E\n"
                                "set X=alt\n"
                                "serial X=C'4'T'x'\n"),
                 QStringLiteral("5,5,5"));
    EXPECT_EQ(r.status, 7);
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m[0].startsWith(u"Fehler beim Öffnen vom COM7:\r\n")) << m[0].toStdString();
    EXPECT_TRUE(m[1].startsWith(u"Fehler beim Öffnen vom COM4:\r\n")) << m[1].toStdString();
    for (const QString& d : r.dialogs) EXPECT_TRUE(d.contains(u"\"title\":\"Fehler\"")) << d.toStdString();
    EXPECT_EQ(r.var(QStringLiteral("V")), QString());
    EXPECT_EQ(r.var(QStringLiteral("W")), QString());
    EXPECT_EQ(r.var(QStringLiteral("X")), QStringLiteral("alt"));   // no receiving asked for
}

// The ports are served by a module loaded with the first port opened:
// without it a present port fails as a missing one does, and standard
// error names the module once.
TEST_F(SerialCommandsTest, WithoutTheModuleAPortFailsAsAMissingOne) {
    const QString script = build(QStringLiteral(".title T\n"
                                                "set V=alt\n"
                                                "serial V=C'3'T'x'E\n"
                                                "set W=alt\n"
                                                "serial W=C'4'T'x'E\n"
                                                "serial V=C'3'T'x'E\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_SERIAL_MODULE"), path(QStringLiteral("libbrenko_serial.so")));
    const ProcessResult r =
        runProcess({QStringLiteral("--batch"), QStringLiteral("--answer"), QStringLiteral("5,5,5"), script}, env);
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    QStringList texts;
    static const QRegularExpression text(QStringLiteral("\"text\":\"([^\"]*)\""));
    for (const QString& line : r.lines()) texts << text.match(line).captured(1);
    ASSERT_EQ(texts.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(texts[0].startsWith(u"Fehler beim Öffnen vom COM3:")) << texts[0].toStdString();
    EXPECT_EQ(texts[0].mid(texts[0].indexOf(u':')), texts[1].mid(texts[1].indexOf(u':')));
    EXPECT_EQ(texts[2], texts[0]);
    EXPECT_EQ(r.err.count(QStringLiteral("libbrenko_serial.so")), 1) << r.err.toStdString();
}

TEST_F(SerialCommandsTest, ModemEscapeBeforeTheText) {
    device.respond("AT\r\n", QByteArray());
    auto r = run(QStringLiteral(".title T\nserial =C'3'T'AT'RM\n"));
    device.stop();
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(device.request, QByteArray("+++AT\r\n"));
}

// The program can end while a command waits for a reply (the user closes
// the program): the wait ends and the port is closed.
TEST_F(SerialCommandsTest, ProgramEndWhileWaitingClosesThePort) {
    const QString script = build(QStringLiteral(".title T\n"
                                                "serial V=C'3'E\n"
                                                "set Danach=1\n"));
    auto rt = makeRuntime();
    Runtime* raw = rt.get();
    QTimer::singleShot(300, [raw] {
        raw->run.endReason = kEndUserAbort;
        EndProgram(*raw, 1);
    });
    const int status = StartRuntime(*rt, StartInfo{script, path(QStringLiteral("no-runtime"))});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rt->vars.get(QStringLiteral("DANACH")), QString());
    ASSERT_TRUE(rt->services.serial);
    EXPECT_TRUE(rt->services.serial->open.empty());
    QSerialPort again;
    again.setPortName(device.slave());
    EXPECT_TRUE(again.open(QIODevice::ReadWrite)) << again.errorString().toStdString();
}

}  // namespace
}  // namespace brenko::test
