// The frames of DDE conversations and the bus side that reads them: what a
// peer sends is taken apart with a bound, and anything that is not a frame of
// ours is refused with an answer, never a crash or an endless buffer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/DdeBus.h"
#include "platform/DdeFrames.h"
#include "platform/LocalBus.h"

namespace brenko {
namespace {

DdeFrame frame(DdeKind kind, const QString& item = QString(), const QString& text = QString()) {
    DdeFrame f;
    f.kind = kind;
    f.conversation = 7;
    f.step = 3;
    f.application = QStringLiteral("Anwendung");
    f.topic = QStringLiteral("Thema");
    f.item = item;
    f.text = text;
    return f;
}

void putLe32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

TEST(DdeFramesTest, FramesRoundTripWhicheverWayTheBytesArrive) {
    const DdeFrame a = frame(DdeKind::Poke, QStringLiteral("L_DDE"), QStringLiteral("Grüße ¶ 日本\r\n"));
    const DdeFrame b = frame(DdeKind::Data, QString(), QString());
    const QByteArray bytes = EncodeDdeFrame(a) + EncodeDdeFrame(b);
    for (int chunk : {1, 3, 20, int(bytes.size())}) {
        SCOPED_TRACE(chunk);
        DdeFrameReader reader;
        std::vector<DdeFrame> got;
        for (qsizetype i = 0; i < bytes.size(); i += chunk) {
            reader.feed(bytes.mid(i, chunk));
            DdeFrame f;
            DdeFrameReader::Status st;
            while ((st = reader.next(f)) == DdeFrameReader::Status::Frame) got.push_back(f);
            ASSERT_EQ(st, DdeFrameReader::Status::NeedMore);
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, DdeKind::Poke);
        EXPECT_EQ(got[0].conversation, 7u);
        EXPECT_EQ(got[0].step, 3u);
        EXPECT_EQ(got[0].application, a.application);
        EXPECT_EQ(got[0].item, a.item);
        EXPECT_EQ(got[0].text, a.text);
        EXPECT_EQ(got[1].kind, DdeKind::Data);
        EXPECT_TRUE(got[1].text.isEmpty());
    }
    // An answer keeps its request's numbers, so the client can match it.
    const DdeFrame ans = DdeAnswer(a, DdeKind::Nak, QStringLiteral("nein"));
    EXPECT_EQ(ans.conversation, 7u);
    EXPECT_EQ(ans.step, 3u);
}

TEST(DdeFramesTest, MalformedFramesAreRefusedWithAReason) {
    const QByteArray good = EncodeDdeFrame(frame(DdeKind::Execute, QString(), QStringLiteral("abc")));
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        const char* reason;   // nullptr: incomplete, the reader waits for more
    };
    const Case cases[] = {
        {"number message of the old kind", [] { return QByteArray("BRKM\1\0\0\0\2\0\0\0", 12); }, "not a frame"},
        {"other magic", [&] { return QByteArray("XXXX") + good.mid(4); }, "not a frame"},
        {"newer version", [&] { QByteArray b = good; b[4] = 2; return b; }, "version 2 unknown"},
        {"unknown kind", [&] { QByteArray b = good; b[5] = char(99); return b; }, "kind 99 unknown"},
        {"announces more than the bound",
         [&] { QByteArray b = good.left(kDdeHeaderSize); putLe32(b, 16, kDdeMaxPayload + 1); return b; }, "too large"},
        {"field longer than the payload",
         [&] { QByteArray b = good; putLe32(b, kDdeHeaderSize, 1000); return b; }, "frame cut"},
        {"payload longer than its fields",
         [&] { QByteArray b = good + "zz"; putLe32(b, 16, uint32_t(good.size() - kDdeHeaderSize + 2)); return b; },
         "bytes after the last field"},
        {"invalid UTF-8", [&] { QByteArray b = good; b[b.size() - 1] = char(0xFF); return b; }, "not UTF-8"},
        {"overlong UTF-8", [&] { QByteArray b = good; b[b.size() - 2] = char(0xC0); b[b.size() - 1] = char(0x80); return b; },
         "not UTF-8"},
        {"cut in the header", [&] { return good.left(10); }, nullptr},
        {"cut in the payload", [&] { return good.chopped(1); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DdeFrameReader reader;
        reader.feed(c.bytes());
        DdeFrame f;
        const DdeFrameReader::Status st = reader.next(f);
        if (!c.reason) {
            EXPECT_EQ(st, DdeFrameReader::Status::NeedMore);
            continue;
        }
        ASSERT_EQ(st, DdeFrameReader::Status::Bad);
        EXPECT_TRUE(reader.error().contains(QLatin1String(c.reason))) << reader.error().toStdString();
        // A broken connection stays broken: nothing after it is taken.
        reader.feed(good);
        EXPECT_EQ(reader.next(f), DdeFrameReader::Status::Bad);
    }
    // Nothing over the bound is ever encoded.
    DdeFrame big = frame(DdeKind::Poke, QStringLiteral("L_DDE"));
    big.text = QString(qsizetype(kDdeMaxPayload), u'x');
    EXPECT_TRUE(EncodeDdeFrame(big).isEmpty());
}

TEST(DdeFramesTest, BusNamesAreValidWhateverTheApplicationIsCalled) {
    const struct {
        const char* application;
        const char* element;
    } cases[] = {
        {"Kasse", "Kasse"}, {"mein-programm.v2", "mein_programm_v2"}, {"3D", "_3D"}, {"", "_"}, {"Grüße", "Gr__e"},
    };
    for (const auto& c : cases) EXPECT_EQ(DdeBus::nameElement(QString::fromUtf8(c.application)), QLatin1String(c.element));
    EXPECT_LE(DdeBus::nameElement(QString(10000, u'a')).size(), 200);
}

// The bus of this process as a server; raw peers talk to it.
class DdeBusServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp.filePath(QStringLiteral("bus"));
        bus = LocalBus::listen(dir, [this](int32_t n, uint32_t) { numbers.push_back(n); });
        ASSERT_NE(bus, nullptr);
        bus->serveConversations([this](uint64_t link, const DdeFrame* r, const LocalBus::Reply& reply) {
            if (!r) {
                ++gone;
                return;
            }
            requests.push_back(*r);
            if (r->kind == DdeKind::Request) reply(DdeAnswer(*r, DdeKind::Data, QStringLiteral("Wert %1").arg(link)));
            else if (r->kind != DdeKind::Close) reply(DdeAnswer(*r, DdeKind::Ack));
            // Close is left unanswered: the bus refuses it by itself.
        });
    }
    std::unique_ptr<QLocalSocket> peer() {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(bus->socketPath());
        EXPECT_TRUE(s->waitForConnected(1000));
        return s;
    }
    // Lets the server run until the peer has an answer or is dropped.
    static std::optional<DdeFrame> answer(QLocalSocket& s, DdeFrameReader& reader, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            reader.feed(s.readAll());
            DdeFrame f;
            if (reader.next(f) == DdeFrameReader::Status::Frame) return f;
            if (s.state() != QLocalSocket::ConnectedState && s.bytesAvailable() == 0) {
                if (reader.next(f) == DdeFrameReader::Status::Frame) return f;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    static bool dropped(QLocalSocket& s, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            s.readAll();
            if (s.state() != QLocalSocket::ConnectedState) return true;
        }
        return false;
    }
    QTemporaryDir tmp;
    QString dir;
    std::unique_ptr<LocalBus> bus;
    std::vector<int32_t> numbers;
    std::vector<DdeFrame> requests;
    int gone = 0;
};

TEST_F(DdeBusServerTest, RequestsAreAnsweredWithTheirNumbersAndOddPeersRefused) {
    auto s = peer();
    DdeFrameReader reader;
    s->write(EncodeDdeFrame(frame(DdeKind::Request, QStringLiteral("L_DDE"))));
    s->flush();
    auto a = answer(*s, reader);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, DdeKind::Data);
    EXPECT_EQ(a->conversation, 7u);
    EXPECT_EQ(a->step, 3u);
    EXPECT_TRUE(a->text.startsWith(QStringLiteral("Wert ")));
    // Unanswered by the handler: refused all the same.
    s->write(EncodeDdeFrame(frame(DdeKind::Close)));
    s->flush();
    a = answer(*s, reader);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, DdeKind::Nak);
    // An answer sent as if it were a request is no request.
    s->write(EncodeDdeFrame(frame(DdeKind::Ack)));
    s->flush();
    a = answer(*s, reader);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, DdeKind::Nak);
    EXPECT_EQ(a->text, QStringLiteral("keine Anfrage"));
    s->abort();
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 1);

    // Garbage after a good start, and an oversized poke: an answer that says
    // why, then the connection is closed. 64 MiB is never read in.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    QByteArray oversized = EncodeDdeFrame(frame(DdeKind::Poke, QStringLiteral("L_DDE"), QStringLiteral("x")));
    putLe32(oversized, 16, 64u * 1024 * 1024 + 64);
    oversized += QByteArray(256 * 1024, 'x');
    QByteArray badUtf8 = EncodeDdeFrame(frame(DdeKind::Execute, QString(), QStringLiteral("ab")));
    badUtf8[badUtf8.size() - 1] = char(0xFE);
    QByteArray unknownKind = EncodeDdeFrame(frame(DdeKind::Execute));
    unknownKind[5] = char(40);
    const Case cases[] = {
        {"oversized poke", oversized, "too large"},
        {"invalid UTF-8", badUtf8, "not UTF-8"},
        {"unknown kind", unknownKind, "kind 40 unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = peer();
        DdeFrameReader r;
        p->write(c.bytes);
        p->flush();
        const auto refusal = answer(*p, r);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, DdeKind::Nak);
        EXPECT_EQ(refusal->conversation, 7u);
        EXPECT_TRUE(refusal->text.contains(QLatin1String(c.reason))) << refusal->text.toStdString();
        EXPECT_TRUE(dropped(*p));
    }
    EXPECT_EQ(bus->openLinks(), 0);
}

TEST_F(DdeBusServerTest, ConversationsNeverClosedAreBoundedAndNumbersStillGetThrough) {
    // A thousand peers open a conversation and never close it: the bus keeps
    // a bounded number and refuses the rest with an answer.
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        auto s = peer();
        s->write(EncodeDdeFrame(frame(DdeKind::Connect)));
        s->flush();
        DdeFrameReader r;
        const auto a = answer(*s, r, 2000);
        ASSERT_TRUE(a) << i;
        if (a->kind == DdeKind::Nak) {
            EXPECT_EQ(a->text, QStringLiteral("zu viele Gespräche"));
            ++refused;
        } else {
            peers.push_back(std::move(s));
        }
    }
    EXPECT_EQ(int(peers.size()), LocalBus::kMaxLinks);
    EXPECT_EQ(refused, 1000 - LocalBus::kMaxLinks);
    EXPECT_EQ(bus->openLinks(), LocalBus::kMaxLinks);

    // The number messages of the instance bus pass beside the conversations.
    auto s = peer();
    s->write(QByteArray("BRKM\x01\x00\x00\x00\x2A\x00\x00\x00", 12));
    s->flush();
    QElapsedTimer t;
    t.start();
    while (numbers.empty() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0], 42);

    // When the peers go, so do their links.
    for (auto& p : peers) p->abort();
    peers.clear();
    t.restart();
    while (bus->openLinks() > 0 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(bus->openLinks(), 0);
    EXPECT_EQ(gone, LocalBus::kMaxLinks);
}


// The client side against a peer of our own making, which answers late,
// out of turn or never.
class DdeClientTest : public ::testing::Test {
protected:
    enum class Mode { Fair, Stale, Silent };
    void SetUp() override {
        dir = tmp.filePath(QStringLiteral("bus"));
        ASSERT_TRUE(LocalBus::safeDirectory(dir));
        // Named as a runtime of process 1, which is always there.
        ASSERT_TRUE(server.listen(dir + QStringLiteral("/1.sock")));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) {
                auto reader = std::make_shared<DdeFrameReader>();
                QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, reader] {
                    reader->feed(s->readAll());
                    DdeFrame f;
                    while (reader->next(f) == DdeFrameReader::Status::Frame) answer(*s, f);
                });
            }
        });
    }
    void answer(QLocalSocket& s, const DdeFrame& f) {
        seen.push_back(f.kind);
        auto send = [&s](const DdeFrame& a) { s.write(EncodeDdeFrame(a)); };
        if (f.kind == DdeKind::Hello) return send(DdeAnswer(f, f.topic == u"Thema" ? DdeKind::Ack : DdeKind::Nak));
        if (f.kind != DdeKind::Request) return send(DdeAnswer(f, DdeKind::Ack));
        if (mode == Mode::Silent) return;
        if (mode == Mode::Stale) {
            // The answer to an earlier step and one of another conversation
            // come first; neither may count.
            DdeFrame earlier = f;
            --earlier.step;
            send(DdeAnswer(earlier, DdeKind::Data, QStringLiteral("alt")));
            DdeFrame other = f;
            ++other.conversation;
            send(DdeAnswer(other, DdeKind::Data, QStringLiteral("fremd")));
        }
        send(DdeAnswer(f, DdeKind::Data, QStringLiteral("neu")));
    }
    QTemporaryDir tmp;
    QString dir;
    QLocalServer server;
    Mode mode = Mode::Fair;
    std::vector<DdeKind> seen;
    int idles = 0;
};

TEST_F(DdeClientTest, OnlyTheAnswerToTheStepInHandCounts) {
    for (Mode m : {Mode::Fair, Mode::Stale}) {
        mode = m;
        seen.clear();
        {
            DdeClient c(dir, 2000, [this](int ms) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(ms, 20));
                return true;
            });
            ASSERT_TRUE(c.connect(5, QStringLiteral("App"), QStringLiteral("Thema")).ok());
            EXPECT_EQ(c.serverPid(), 1u);
            const DdeClient::Result r = c.request(QStringLiteral("L_DDE"));
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.text, QStringLiteral("neu"));
            // The stale answers were read and dropped, not kept for the next step.
            const DdeClient::Result again = c.request(QStringLiteral("L_DDE"));
            EXPECT_EQ(again.text, QStringLiteral("neu"));
        }
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(seen, (std::vector<DdeKind>{DdeKind::Hello, DdeKind::Connect, DdeKind::Request, DdeKind::Request,
                                              DdeKind::Close}));
    }
    // A pair nobody serves is known as soon as everybody has said no.
    DdeClient c(dir, 10000, [](int ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(ms, 20));
        return true;
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(c.connect(6, QStringLiteral("App"), QStringLiteral("Anderes")).failure, DdeClient::Failure::NoServer);
    EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(DdeClientTest, APeerThatNeverAnswersCostsTheTimeOutWithEventsRunning) {
    mode = Mode::Silent;
    DdeClient c(dir, 300, [this](int ms) {
        ++idles;
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(ms, 20));
        return true;
    });
    ASSERT_TRUE(c.connect(7, QStringLiteral("App"), QStringLiteral("Thema")).ok());
    QElapsedTimer t;
    t.start();
    idles = 0;
    EXPECT_EQ(c.request(QStringLiteral("L_DDE")).failure, DdeClient::Failure::Timeout);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GT(idles, 1);   // the caller's events ran throughout
    // A caller that must stop (the program ends) stops the wait at once.
    DdeClient stopping(dir, 10000, [](int) { return false; });
    ASSERT_TRUE(stopping.connect(8, QStringLiteral("App"), QStringLiteral("Thema")).failure == DdeClient::Failure::Stopped ||
                stopping.request(QStringLiteral("L_DDE")).failure == DdeClient::Failure::Stopped);
    // Texts over the bound never leave.
    DdeClient big(dir, 1000, [](int ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(ms, 20));
        return true;
    });
    ASSERT_TRUE(big.connect(9, QStringLiteral("App"), QStringLiteral("Thema")).ok());
    EXPECT_EQ(big.poke(QStringLiteral("L_DDE"), QString(qsizetype(kDdeMaxPayload), u'x')).failure, DdeClient::Failure::TooLarge);
}

}  // namespace
}  // namespace brenko
