// A sound server of the test's own: PulseAudio with a null sink named
// "brenko" in a private runtime directory, and a recorder on the sink's
// monitor, so that a test can hear what reached the server.
#pragma once
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace brenko::test {

class TestSoundServer {
public:
    ~TestSoundServer() {
        stopRecording();
        server_.terminate();
        server_.waitForFinished(3000);
    }

    // False (with why) where pulseaudio or parec is missing or the server
    // does not come up.
    bool start(QString& why) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        recorder_ = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (daemon.isEmpty() || recorder_.isEmpty()) {
            why = QStringLiteral("pulseaudio or parec is not installed");
            return false;
        }
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        env_.insert(QStringLiteral("HOME"), home_.path());
        env_.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env_);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        const QString log = home_.filePath(QStringLiteral("daemon.log"));
        server_.start(daemon, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("--disable-shm"), QStringLiteral("--use-pid-file=no"),
                               QStringLiteral("--log-level=info"), QStringLiteral("--log-target=file:") + log,
                               QStringLiteral("--load=module-null-sink sink_name=brenko"),
                               QStringLiteral("--load=module-native-protocol-unix")});
        auto started = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("Daemon startup complete");
        };
        for (int i = 0; i < 100 && !started(); ++i) QThread::msleep(50);
        if (!started()) {
            why = QStringLiteral("the sound server did not start");
            return false;
        }
        // A player that comes within about a second of the daemon's start is
        // served one block and then left waiting (seen with PulseAudio 16).
        QThread::msleep(1500);
        address_ = QStringLiteral("unix:") + home_.filePath(QStringLiteral("pulse/native"));
        env_.insert(QStringLiteral("PULSE_SERVER"), address_);
        return true;
    }

    // PULSE_SERVER for the players.
    QString address() const { return address_; }

    // Records the sink's monitor: mono, 16 bit, 22050 Hz.
    bool startRecording() {
        record_.setProcessEnvironment(env_);
        record_.setStandardOutputFile(home_.filePath(QStringLiteral("monitor.raw")));
        record_.setStandardErrorFile(QProcess::nullDevice());
        record_.start(recorder_, {QStringLiteral("--latency-msec=20"), QStringLiteral("--device=brenko.monitor"),
                                  QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                  QStringLiteral("--rate=22050")});
        return record_.waitForStarted();
    }

    // The loudest sample recorded, and how many bytes came.
    int stopRecording(qsizetype* bytes = nullptr) {
        if (record_.state() == QProcess::NotRunning) return 0;
        record_.terminate();
        record_.waitForFinished(3000);
        QFile recorded(home_.filePath(QStringLiteral("monitor.raw")));
        if (!recorded.open(QIODevice::ReadOnly)) return 0;
        const QByteArray pcm = recorded.readAll();
        if (bytes) *bytes = pcm.size();
        int peak = 0;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint8_t(pcm[i]) | (uint8_t(pcm[i + 1]) << 8)))));
        return peak;
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment env_;
    QProcess server_, record_;
    QString recorder_, address_;
};

}  // namespace brenko::test
