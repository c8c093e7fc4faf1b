// DDE between runtimes, end to end: real runtimes started as processes talk
// over the instance bus of a private runtime directory; a private session
// bus carries the same server for gdbus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/types.h>

#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class DdeTest : public ScriptTest {
protected:
    // A runtime as a process on this test's bus directory, no session bus
    // unless one is given.
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& args = {}, int timeoutMs = 10000,
                                    const QString& sessionBus = QString()) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        extra.insert(QStringLiteral("BRENKO_DDE_TIMEOUT"), QString::number(timeoutMs));
        extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        p->setProcessEnvironment(processEnvironment(extra));
        p->setWorkingDirectory(dir_.path());
        // Standard output into a file: a runtime that writes much never
        // waits for the test to read.
        p->setStandardOutputFile(dir_.filePath(QStringLiteral("out-%1.txt").arg(++started_)));
        p->setProperty("out", dir_.filePath(QStringLiteral("out-%1.txt").arg(started_)));
        p->start(QStringLiteral(BRENKO_BIN), QStringList{QStringLiteral("--batch"), script} + args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    int sockets() const { return QDir(dir_.path() + QStringLiteral("/brenko")).entryList({QStringLiteral("*.sock")}, QDir::System).size(); }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(20);
        }
        return true;
    }
    // The texts of the message lines a runtime wrote so far.
    int started_ = 0;
    static QStringList texts(QProcess& p, QByteArray& seen) {
        QFile f(p.property("out").toString());
        seen = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return textsIn(QString::fromUtf8(seen));
    }
    // The "text" fields of JSON lines (escapes kept), however long.
    static QStringList textsIn(const QString& out) {
        QStringList texts;
        const QString key = QStringLiteral("\"text\":\"");
        for (const QString& line : out.split(u'\n')) {
            const qsizetype start = line.indexOf(key);
            if (start < 0) continue;
            qsizetype i = start + key.size();
            for (; i < line.size() && line[i] != u'"'; ++i)
                if (line[i] == u'\\') ++i;
            texts << line.mid(start + key.size(), i - start - key.size());
        }
        return texts;
    }
    static int finish(QProcess& p, int ms = 10000) {
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "runtime did not end in time";
            return -1;
        }
        return p.exitCode();
    }
};

// The server script: its application is the file's base name "srv".
const char* kServer =
    ".title S\nset DDENAME=Thema\nset WER=[CMDPARA 1]\nset WERT=42\nwait E\n"
    "label DDE_Befehl\nmsg [WER] befehl [DDE]\nreturn\n"
    "label DDE_Text\nmsg [WER] text [DDE]\nreturn\n"
    "label DDE_Ende\nmsg [WER] ende\nreturn\n"
    "label Start\nmsg [WER] start\nset DDE=angeboten\nreturn\n";

TEST_F(DdeTest, TwoRuntimesTalkAndTheFirstStartedAnswers) {
    const QString server = build(QString::fromUtf8(kServer), QStringLiteral("srv.vkt"));
    const QString client = build(QStringLiteral(
        ".title C\nerrors N\n"
        "dde AUFRUF Start|X'Thema'T'srv'E\n"             // the label runs at once
        "dde x|X'thema'T'SRV'I'l_dde'R\n"                // the item the label offered; names in any case
        "msg geholt [DDE]\n"
        "dde hallo|X'Thema'T'srv'E\n"                    // no command word: DDE_Befehl
        "dde LEN abcd|X'Thema'T'srv'KE\n"                // K: "[LEN abcd]", which the server's message substitutes
        "dde VARIABLE WERT|X'Thema'T'srv'E\n"            // the item becomes [WERT], with no DDE_Text
        "dde x|X'Thema'T'srv'I'L_DDE'R\n"
        "msg variable [DDE]\n"
        "dde gepokt|X'Thema'T'srv'I'L_DDE'P\n"           // DDE_Text on the server
        "dde x|T'srv'X'Thema'E\n"                         // T before X: topic empty, nobody serves it
        "dde x|X'Thema'T'srv'I'Anderes'R\n"               // an item the server does not offer
        "dde x|X'Thema'T'keiner'E\n"
        "dde x|E\n"                                       // no conversation open
        "dde BEENDEN|X'Thema'T'srv'E\n"
        "msg fertig\nexit C\n"
        "label Laufzeitfehler\nmsg fehler [FEHLER.NUMMER]\nreturn\n"),
                                 QStringLiteral("cli.vkt"));
    auto first = start(server, {QStringLiteral("eins")});
    ASSERT_TRUE(waitFor([&] { return sockets() == 1; }));
    auto second = start(server, {QStringLiteral("zwei")});
    ASSERT_TRUE(waitFor([&] { return sockets() == 2; }));

    QElapsedTimer t;
    t.start();
    const ProcessResult c = runProcess({QStringLiteral("--batch"), client},
                                       [&] {
                                           QProcessEnvironment e;
                                           e.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
                                           e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString());
                                           return e;
                                       }());
    // Nobody serving a pair is known at once, not after the 10 s time-out.
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_EQ(c.status, 2) << c.err.toStdString();
    const QStringList got = textsIn(c.out);
    EXPECT_EQ(got, (QStringList{QStringLiteral("geholt angeboten"), QStringLiteral("variable 42"), QStringLiteral("fehler 282"),
                                QStringLiteral("fehler 285"), QStringLiteral("fehler 282"), QStringLiteral("fehler 293"),
                                QStringLiteral("fertig")}));

    EXPECT_EQ(finish(*first), 8);   // BEENDEN: end reason 8
    QByteArray seen1;
    const QStringList s1 = texts(*first, seen1);
    EXPECT_EQ(s1, (QStringList{QStringLiteral("eins start"), QStringLiteral("eins ende"), QStringLiteral("eins ende"),
                               QStringLiteral("eins befehl hallo"), QStringLiteral("eins ende"),
                               QStringLiteral("eins befehl 4"), QStringLiteral("eins ende"), QStringLiteral("eins ende"),
                               QStringLiteral("eins ende"), QStringLiteral("eins text gepokt"), QStringLiteral("eins ende"),
                               QStringLiteral("eins ende")}))
        << s1.join(u'|').toStdString();
    // The one started second heard nothing.
    QByteArray seen2;
    EXPECT_TRUE(texts(*second, seen2).isEmpty());
    second->terminate();
    finish(*second);
}

TEST_F(DdeTest, AFailedStepLeavesNoTraceAndEventsRunWhileAStepWaits) {
    // The server's label takes longer than the client waits.
    const QString server = build(QStringLiteral(".title S\nset DDENAME=Thema\nset DDE=bereit\nwait E\n"
                                                "label Langsam\nmsg langsam\nwait P'1,2'B\n"
                                                "dde nachher|X'Kunde'T'cli'I'L_DDE'P\nreturn\n"),
                                 QStringLiteral("srv.vkt"));
    // After its step timed out the client must still hear a poke (the flag
    // is clear again), and its next conversation gets what the server's item
    // holds now: the text its own poke put there.
    const QString client = build(QStringLiteral(".title C\nerrors N\nset DDENAME=Kunde\nset GOT=0\n"
                                                "dde AUFRUF Langsam|X'Thema'T'srv'E\n"
                                                "label W\njump W|[GOT]=0\n"
                                                "dde x|X'Thema'T'srv'I'L_DDE'R\nmsg danach [DDE]\nexit C\n"
                                                "label DDE_Text\nmsg gepokt [DDE]\nset GOT=1\nreturn\n"
                                                "label Laufzeitfehler\nmsg fehler [FEHLER.NUMMER]\nreturn\n"),
                                 QStringLiteral("cli.vkt"));
    auto s = start(server);
    ASSERT_TRUE(waitFor([&] { return sockets() == 1; }));
    auto c = start(client, {}, 300);
    EXPECT_EQ(finish(*c), 2);
    QByteArray seen;
    EXPECT_EQ(texts(*c, seen), (QStringList{QStringLiteral("fehler 286"), QStringLiteral("gepokt nachher"),
                                            QStringLiteral("danach nachher")}));
    s->terminate();
    finish(*s);

    // A stopped peer that started first: the client waits its time-out and
    // meanwhile serves a third runtime, whose label runs in the wait.
    auto stopped = start(server);
    ASSERT_TRUE(waitFor([&] { return sockets() == 1; }));
    ::kill(pid_t(stopped->processId()), SIGSTOP);
    const QString waiting = build(QStringLiteral(".title W\nerrors N\nmsg los\ndde x|X'Thema'T'srv'E\nmsg aus\nexit C\n"
                                                 "label Geweckt\nmsg geweckt\nreturn\n"
                                                 "label Laufzeitfehler\nmsg fehler [FEHLER.NUMMER]\nreturn\n"),
                                  QStringLiteral("warte.vkt"));
    const QString waker = build(QStringLiteral(".title K\ndde AUFRUF Geweckt|X'warte'T'warte'E\nexit C\n"),
                                QStringLiteral("wecker.vkt"));
    QElapsedTimer t;
    t.start();
    auto w = start(waiting, {}, 2500);
    QByteArray seenW;
    ASSERT_TRUE(waitFor([&] { return texts(*w, seenW).contains(QStringLiteral("los")); }));
    auto k = start(waker, {}, 300);
    EXPECT_EQ(finish(*k), 2);
    EXPECT_EQ(finish(*w), 2);
    EXPECT_GE(t.elapsed(), 2400);
    EXPECT_EQ(texts(*w, seenW), (QStringList{QStringLiteral("los"), QStringLiteral("geweckt"), QStringLiteral("fehler 282"),
                                             QStringLiteral("aus")}));
    ::kill(pid_t(stopped->processId()), SIGCONT);
    stopped->terminate();
    finish(*stopped);
}

TEST_F(DdeTest, TheSameServerAnswersOnTheSessionBus) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (daemon.isEmpty() || gdbus.isEmpty()) GTEST_SKIP() << "dbus-daemon or gdbus missing";
    QProcess bus;
    bus.setStandardErrorFile(QProcess::nullDevice());
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return bus.canReadLine() || (bus.waitForReadyRead(50) && bus.canReadLine()); }, 5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    struct StopBus {
        QProcess& p;
        ~StopBus() {
            p.terminate();
            p.waitForFinished(3000);
        }
    } stopBus{bus};

    const QString server = build(QString::fromUtf8(kServer), QStringLiteral("srv.vkt"));
    auto s = start(server, {QStringLiteral("bus")}, 10000, address);
    const QString service = QStringLiteral("org.brenko.Dde.srv_%1").arg(s->processId());
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    auto call = [&](const QString& method, const QStringList& args) {
        return runProgram(gdbus, QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), service,
                                             QStringLiteral("--object-path"), QStringLiteral("/org/brenko/Dde"),
                                             QStringLiteral("--method"), QStringLiteral("org.brenko.Dde.") + method} +
                                     args,
                          env);
    };
    ASSERT_TRUE(waitFor([&] { return call(QStringLiteral("Request"), {QStringLiteral("Thema"), QStringLiteral("L_DDE")}).status == 0; }));

    struct Case {
        const char* method;
        QStringList args;
        int status;
        const char* out;   // contained in the output (standard output, else standard error)
    };
    const QString big(100000, u'x');
    const Case cases[] = {
        {"Execute", {QStringLiteral("thema"), QStringLiteral("AUFRUF Start")}, 0, "()"},
        {"Request", {QStringLiteral("Thema"), QStringLiteral("l_dde")}, 0, "('angeboten',)"},
        {"Execute", {QStringLiteral("Thema"), QStringLiteral("VARIABLE WERT")}, 0, "()"},
        {"Request", {QStringLiteral("Thema"), QStringLiteral("L_DDE")}, 0, "('42',)"},
        {"Poke", {QStringLiteral("Thema"), QStringLiteral("L_DDE"), QStringLiteral("vom Bus")}, 0, "()"},
        {"Execute", {QStringLiteral("Thema"), QStringLiteral("irgendwas")}, 0, "()"},
        {"Request", {QStringLiteral("Falsch"), QStringLiteral("L_DDE")}, 1, "unbekanntes Thema"},
        {"Request", {QStringLiteral("Thema"), QStringLiteral("")}, 1, "unbekanntes Element"},
        {"Execute", {QStringLiteral(""), QStringLiteral("")}, 1, "unbekanntes Thema"},
        {"Poke", {QStringLiteral("Thema"), QStringLiteral("L_DDE")}, 1, "InvalidArgs"},
        {"Execute", {QStringLiteral("Thema"), QStringLiteral("VARIABLE ZEICHENKETTE 5,ab")}, 0, "()"},
        {"Request", {QStringLiteral("Thema"), QStringLiteral("L_DDE")}, 0, "('ababababab',)"},
        {"Poke", {QStringLiteral("Thema"), QStringLiteral("L_DDE"), big}, 0, "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.method), c.args.join(u' ').left(40)).toStdString());
        const ProcessResult r = call(QLatin1String(c.method), c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.out))) << (r.out + r.err).toStdString();
    }

    // Huge texts straight through QtDBus: 8 MiB arrives whole; a text over
    // the runtime's bound is refused with a reason, and the runtime goes on
    // (it still ends on the instance bus's command word).
    QDBusConnection conn = QDBusConnection::connectToBus(address, QStringLiteral("ddetest"));
    ASSERT_TRUE(conn.isConnected());
    auto poke = [&](qsizetype size) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/brenko/Dde"), QStringLiteral("org.brenko.Dde"),
                                                        QStringLiteral("Poke"));
        m << QStringLiteral("Thema") << QStringLiteral("L_DDE") << QString(size, u'y');
        return conn.call(m, QDBus::Block, 60000);
    };
    const QDBusMessage eight = poke(qsizetype(8) << 20);
    EXPECT_EQ(eight.type(), QDBusMessage::ReplyMessage) << eight.errorMessage().toStdString();
    const ProcessResult after = call(QStringLiteral("Request"), {QStringLiteral("Thema"), QStringLiteral("L_DDE")});
    EXPECT_EQ(after.status, 0);
    EXPECT_TRUE(after.out.contains(QStringLiteral("('',)"))) << after.out.toStdString();   // the poke emptied the item
    const QDBusMessage over = poke(qsizetype(65) << 20);
    EXPECT_EQ(over.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(over.errorMessage(), QStringLiteral("zu groß"));
    QDBusConnection::disconnectFromBus(QStringLiteral("ddetest"));
    // The service is still there for the next caller.
    ASSERT_TRUE(waitFor([&] { return call(QStringLiteral("Request"), {QStringLiteral("Thema"), QStringLiteral("L_DDE")}).status == 0; }, 5000));

    const QString ender = build(QStringLiteral(".title E\ndde BEENDEN|X'Thema'T'srv'E\nexit C\n"), QStringLiteral("ende.vkt"));
    auto e = start(ender);
    EXPECT_EQ(finish(*e), 2);
    EXPECT_EQ(finish(*s), 8);
    QByteArray seen;
    const QStringList t = texts(*s, seen);
    ASSERT_EQ(t.size(), 5);
    EXPECT_EQ(t.mid(0, 3), (QStringList{QStringLiteral("bus start"), QStringLiteral("bus text vom Bus"),
                                        QStringLiteral("bus befehl irgendwas")}));
    EXPECT_TRUE(t[3] == QStringLiteral("bus text ") + big) << t[3].size();
    EXPECT_TRUE(t[4] == QStringLiteral("bus text ") + QString(qsizetype(8) << 20, u'y')) << t[4].size();
}

}  // namespace
}  // namespace brenko::test
