// Elements gliding to a target: the ANIMATION property queues a straight
// movement, and one 50 ms timer moves every queued element a step until it
// arrives; then its "…_AnimationsEnde" event runs.
#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <vector>

namespace brenko {

struct Runtime;
class Element;

class Animator : public QObject {
public:
    explicit Animator(Runtime& rt);
    // "x,y[,speed]" (";" separates when the value holds one); an empty x or
    // y keeps that edge. Replaces a running animation of the element.
    void start(Element& e, const QString& value);
    // One step of every entry; public so that tests and benchmarks can step.
    void tick();
    size_t running() const { return entries_.size(); }
    static constexpr int kIntervalMs = 50;

private:
    struct Entry {
        QPointer<QWidget> widget;   // the element itself, not a name
        double stepX = 0, stepY = 0;
        double targetX = 0, targetY = 0;   // the window's scale units
    };
    // Moves w without Qt's own damage tracking; the rectangle it touched is
    // added to its parent's entry in areas, for one repaint after the tick.
    struct Area {
        QWidget* widget;
        QRect dirty;   // in the widget's own coordinates
    };
    static void moveQuietly(QWidget* w, QPoint to, std::vector<Area>& areas);
    Runtime& rt_;
    QTimer timer_;
    std::vector<Entry> entries_;
};

}  // namespace brenko
