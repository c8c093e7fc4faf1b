// Subclassed windows: the hook sees each message first and may keep it from
// the window; removing the subclassing gives the window its messages back.
#include <QCoreApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/Subclassing.h"

namespace brenko {
namespace {

class CountingWindow : public QWidget {
public:
    int moves = 0, resizes = 0;

protected:
    void moveEvent(QMoveEvent*) override { ++moves; }
    void resizeEvent(QResizeEvent*) override { ++resizes; }
};

struct KeepMoves : MessageHook {
    int seen = 0;
    void formMessage(QEvent* message, bool& processed) override {
        if (message->type() != QEvent::Move) return;
        ++seen;
        processed = true;
    }
};

TEST(SubclassingTest, HandledMessagesDoNotReachTheWindow) {
    CountingWindow w;
    KeepMoves hook;
    SubclassRegistry registry;
    registry.subclass(&w, &hook);
    registry.subclass(&w, &hook);   // again: replaces, no second filter
    EXPECT_TRUE(registry.isSubclassed(&w));
    QMoveEvent move(QPoint(5, 5), QPoint(0, 0));
    QResizeEvent resize(QSize(10, 10), QSize(5, 5));
    QCoreApplication::sendEvent(&w, &move);
    QCoreApplication::sendEvent(&w, &resize);
    EXPECT_EQ(hook.seen, 1);
    EXPECT_EQ(w.moves, 0);     // marked as processed
    EXPECT_EQ(w.resizes, 1);   // not handled: the window's own way

    registry.remove(&w);
    EXPECT_FALSE(registry.isSubclassed(&w));
    QCoreApplication::sendEvent(&w, &move);
    EXPECT_EQ(hook.seen, 1);
    EXPECT_EQ(w.moves, 1);

    {
        CountingWindow gone;
        registry.subclass(&gone, &hook);
    }
    registry.removeAll();   // a window deleted meanwhile is no failure
    EXPECT_FALSE(registry.isSubclassed(&w));
}

}  // namespace
}  // namespace brenko
