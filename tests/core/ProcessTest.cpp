#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class ProcessTest : public ScriptTest {
protected:
    QProcess* start(const QString& script, const QString& runtimeDir) {
        auto* p = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRENKO_PREFIX"), prefix());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(BRENKO_BIN), {script});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(20);
        }
        return true;
    }
};

TEST_F(ProcessTest, TerminationIsAShutdownWithTheAbortEvent) {
    const QString script = build(QStringLiteral(".title T\nlabel Immer\njump Immer\n"
                                                "label Programm_Abbruch\nmsg Ende mit Grund [A]\nreturn\n"));
    std::unique_ptr<QProcess> p(start(script, dir_.path()));
    QThread::msleep(300);
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), 3);
    EXPECT_TRUE(p->readAllStandardOutput().contains("Ende mit Grund"));
}

TEST_F(ProcessTest, TwoRuntimesExchangeAMessage) {
    const QString busDir = dir_.path() + QStringLiteral("/brenko");
    const QString receiver = build(QStringLiteral(".title R\nset GOT=0\nlabel Warte\njump Warte|[GOT]=0\n"
                                                  "msg erhalten [EXTERNEMELDUNG]\nexit C\n"
                                                  "label ExterneMeldungEmpfangen\nset GOT=1\nreturn\n"),
                                   QStringLiteral("r.vkt"));
    const QString sender = build(QStringLiteral(".title S\nset ExterneMeldung=40+2\nmsg gesendet [EXTERNEMELDUNG]\nexit C\n"
                                                "label ExterneMeldungEmpfangen\nmsg selbst\nreturn\n"),
                                 QStringLiteral("s.vkt"));
    std::unique_ptr<QProcess> r(start(receiver, dir_.path()));
    ASSERT_TRUE(waitFor([&] { return !QDir(busDir).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty(); }));
    std::unique_ptr<QProcess> s(start(sender, dir_.path()));
    ASSERT_TRUE(s->waitForFinished(10000));
    ASSERT_TRUE(r->waitForFinished(10000));
    EXPECT_EQ(r->exitCode(), 2);
    EXPECT_TRUE(r->readAllStandardOutput().contains("\"text\":\"erhalten 42\""));
    const QByteArray sent = s->readAllStandardOutput();
    EXPECT_TRUE(sent.contains("\"text\":\"gesendet \"")) << sent.constData();   // the assignment stores nothing
    EXPECT_FALSE(sent.contains("selbst"));
    EXPECT_TRUE(QDir(busDir).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty());
}

}  // namespace
}  // namespace brenko::test
