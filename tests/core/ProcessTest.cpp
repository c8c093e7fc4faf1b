/*
 * Starts the built program as child processes and checks behaviour visible only from outside. A
 * termination signal must end the run through the script's Programm_Abbruch label. Two runtimes
 * must exchange a message through socket files under a shared XDG_RUNTIME_DIR and remove those
 * files on exit. Exhausting the call stack or memory must end the run with a message and
 * kExitExhausted. start hands back a running QProcess that the caller owns, and waitFor polls for
 * conditions such as a socket appearing.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "core/ProgramEnd.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class ProcessTest : public ScriptTest {
protected:
    // XDG_RUNTIME_DIR points into the test's directory, so both runtimes of a test share one
    // socket directory and nothing outside it is touched. The caller owns the returned process;
    // each test wraps it in a unique_ptr.
    QProcess* start(const QString& script, const QString& runtimeDir) {
        auto* p = new QProcess();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        p->setProcessEnvironment(processEnvironment(extra));
        p->start(QStringLiteral(BRENKO_BIN), {script});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Polls done every 20 ms. It returns false once more than ms milliseconds have passed without
    // done returning true.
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
    // The script jumps to its own label forever. Only the termination below can end it, so the
    // exit code and output show how a terminated run finishes.
    std::unique_ptr<QProcess> p(start(script, dir_.path()));
    // The pause gives the child time to enter its loop before terminate(). The check is then of a
    // running script, not of one still starting.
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
    // The sender starts only after the receiver's socket file exists in busDir. Otherwise the
    // message could be sent with nobody there to receive it.
    ASSERT_TRUE(waitFor([&] { return !QDir(busDir).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty(); }));
    std::unique_ptr<QProcess> s(start(sender, dir_.path()));
    ASSERT_TRUE(s->waitForFinished(10000));
    ASSERT_TRUE(r->waitForFinished(10000));
    EXPECT_EQ(r->exitCode(), 2);
    EXPECT_TRUE(r->readAllStandardOutput().contains("\"text\":\"erhalten 42\""));
    const QByteArray sent = s->readAllStandardOutput();
    EXPECT_TRUE(sent.contains("\"text\":\"gesendet \"")) << sent.constData();   // the assignment stores nothing
    EXPECT_FALSE(sent.contains("selbst"));
    // After both processes have exited, busDir must hold no socket file.
    EXPECT_TRUE(QDir(busDir).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty());
}

// A limit of the runtime stops the run with a message and the program end,
// never abort(); the exit status says so.
TEST_F(ProcessTest, LimitsEndTheRunWithStatusEleven) {
    struct Case {
        const char* name;
        const char* listing;
        int memoryKb;   // address-space limit of the process, 0 for none
        const char* message;
    } cases[] = {
        {"call stack", ".title T\nlabel Tief\ncall Tief\n", 0, "Stapel-Überlauf!"},
        // Each copy of A is 60 million characters, below the text ceiling:
        // the allocator gives out first.
        {"memory", ".title T\nset A=[ZEICHENKETTE 30000000,ab]\nset N=0\nlabel L\nset B[N]=[A]\n"
                   "set N=[N]+1|C\njump L\n", 1000000, "Nicht genügend Speicher!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(BRENKO_SANITIZED)
        // The sanitizer's shadow memory needs more address space than any limit leaves.
        if (c.memoryKb) continue;
#endif
        const QString script = build(QString::fromUtf8(c.listing));
        // For the memory case, the shell applies "ulimit -v" and then execs the program, with $0
        // bound to BRENKO_BIN and $1 to the script. The limit therefore covers the program itself,
        // and the shell's exit status is the program's.
        const ProcessResult r =
            c.memoryKb ? runProgram(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("ulimit -v %1 && exec \"$0\" --batch \"$1\"").arg(c.memoryKb),
                                     QStringLiteral(BRENKO_BIN), script})
                       : runProcess({QStringLiteral("--batch"), script});
        EXPECT_EQ(r.status, kExitExhausted) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.message))) << r.out.toStdString();
    }
}

}  // namespace
}  // namespace brenko::test
