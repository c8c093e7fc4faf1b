// Animated elements: the script queues movements through the ANIMATION
// property; the tests step the timer directly and read where the elements
// are and which end events ran.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QGuiApplication>
#include <QWidget>

#include "tests/ui/PlayTest.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "core/Substitution.h"

namespace brenko::test {
namespace {

class AnimationTest : public ViewTest {
protected:
    // Runs the listing up to its wait, then steps until nothing moves (at
    // most max ticks); returns the number of ticks.
    int animate(ScriptResult& r, int max = 10000) {
        Animator& a = Ui(*r.rt).animator();
        int n = 0;
        while (a.running() > 0 && n < max) {
            a.tick();
            ++n;
        }
        return n;
    }
    static QString position(Runtime& rt, const char* name) {
        QString x = QStringLiteral("[Anzeige.Element.X %1]/[Anzeige.Element.Y %1]").arg(QLatin1String(name));
        DoSubst(rt, x);
        return x;
    }
};

const QString kScript = QStringLiteral(
    ".title T\nview Fenster|G'W'X'0'Y'0'W'200'H'150'E\n"
    "element A|I'a'X'10'Y'10'W'20'H'8'\n"
    "element B|I'b'X'10'Y'40'W'20'H'8'\n"
    "%1"
    "wait E\n"
    "label Anzeige_Element_a_AnimationsEnde\nmsg a [AnimationsEndeID]|\nreturn\n"
    "label Anzeige_Element_b_AnimationsEnde\nmsg b [AnimationsEndeID]|\nreturn\n");

TEST_F(AnimationTest, ElementsArriveExactlyAndAnnounceIt) {
    struct Case {
        const char* queue;
        int minTicks, maxTicks;
        const char* a;
        const char* b;
        QStringList events;
    } cases[] = {
        // 20 mm at speed 5: about 80 ticks.
        {"set Anzeige.Element.Animation a=30,10\n", 74, 82, "30/10", "10/40", {"a a"}},
        // Only y: x stays.
        {"set Anzeige.Element.Animation a=;25\n", 1, 400, "10/25", "10/40", {"a a"}},
        // y reaches its target long before x and stays there.
        {"set Anzeige.Element.Animation a=110,11,50\n", 30, 50, "110/11", "10/40", {"a a"}},
        // Two at once, each with its own event; speed 100 counts as 50.
        {"set Anzeige.Element.Animation a=20,10,100\nelement |I'b'+'Animation=10,60,50'\n", 1, 20, "20/10", "10/60",
         {"a a", "b b"}},
        // Again while moving: the second target replaces the first.
        {"set Anzeige.Element.Animation a=100,10\nset Anzeige.Element.Animation a=10,20,50\n", 1, 50, "10/20", "10/40",
         {"a a"}},
        // Within a pixel (";" separates when the value holds one): nothing
        // moves, nothing runs.
        {"set Anzeige.Element.Animation a=10,1;10\n", 0, 0, "10/10", "10/40", {}},
        // Words count as 0, as in every expression; speed 0 counts as 1.
        {"set Anzeige.Element.Animation b=a,b,0\n", 1, 10000, "10/10", "0/0", {"b b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        ScriptResult r = run(kScript.arg(QString::fromUtf8(c.queue)));
        ASSERT_EQ(r.status, -1);
        const int ticks = animate(r);
        EXPECT_GE(ticks, c.minTicks);
        EXPECT_LE(ticks, c.maxTicks);
        EXPECT_EQ(position(*r.rt, "a"), QString::fromUtf8(c.a));
        EXPECT_EQ(position(*r.rt, "b"), QString::fromUtf8(c.b));
        // Each tick holds the window's repaints back while it moves; none stays held.
        for (QWidget* w : QApplication::allWidgets()) EXPECT_TRUE(w->updatesEnabled()) << w->metaObject()->className();
        EXPECT_EQ(static_cast<BatchDialogs&>(r.rt->dialogs()).log().size(), c.events.size());
        QStringList texts;
        for (const QString& l : static_cast<BatchDialogs&>(r.rt->dialogs()).log())
            texts << QJsonDocument::fromJson(l.toUtf8()).object().value(u"text").toString();
        EXPECT_EQ(texts, c.events);
    }
}

TEST_F(AnimationTest, DeletedElementsStopWithoutEvent) {
    ScriptResult r = run(kScript.arg(QStringLiteral("set Anzeige.Element.Animation a=100,10\nset Anzeige.Element.Animation b=100,40\n")));
    ASSERT_EQ(r.status, -1);
    Animator& a = Ui(*r.rt).animator();
    a.tick();
    QString del = QStringLiteral("|I'b'6");
    r.rt->commands.handler(CommandId::Element)(*r.rt, del);
    EXPECT_LE(animate(r), 500);
    EXPECT_EQ(position(*r.rt, "a"), u"100/10");
    EXPECT_EQ(static_cast<BatchDialogs&>(r.rt->dialogs()).log().size(), 1);
}

TEST_F(AnimationTest, TheScreenFollowsEveryTick) {
    // What the window shows (its backing store, as the screen grabs it)
    // after each tick's repaint is what a fresh rendering of it shows: no
    // trace of an element left behind, none missing, and c, standing in
    // a's way, painted over and uncovered again.
    ScriptResult r = run(kScript.arg(QStringLiteral("element C|I'c'X'40'Y'20'W'20'H'8'\n"
                                                    "set Anzeige.Element.Animation a=70,25,20\n"
                                                    "set Anzeige.Element.Animation b=5,20,20\n")));
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    Animator& a = Ui(*r.rt).animator();
    auto same = [&] {
        QCoreApplication::sendPostedEvents();   // the repaint, and no timer
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown == fresh;
    };
    // The first paint of the whole window comes with its first expose.
    for (int i = 0; i < 100 && QGuiApplication::primaryScreen()->grabWindow(w->winId()).isNull(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(same());
    int ticks = 0;
    while (a.running() > 0 && ticks < 200) {
        a.tick();
        ++ticks;
        ASSERT_TRUE(same()) << "after tick " << ticks;
    }
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(position(*r.rt, "a"), u"70/25");
}

TEST_F(AnimationTest, TheTimerMovesThemWhileTheUserWaits) {
    ScriptResult r = play(kScript.arg(QStringLiteral("set Anzeige.Element.Animation a=20,10,50\n")), QStringLiteral("wait 600\n"));
    EXPECT_EQ(r.messages(), QStringList({"a a"}));
}

}  // namespace
}  // namespace brenko::test
