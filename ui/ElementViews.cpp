/*
 * Implements labels, pictures and scroll bars as Qt widgets that are also Elements, placed on the
 * window's client area. A scroll bar turns script assignments into rounded integers and fires a
 * scroll click on every value change.
 */
#include "ui/ElementViews.h"

#include <QKeyEvent>
#include <cmath>

#include "core/Runtime.h"
#include "ui/EventRouter.h"
#include "ui/ViewWindow.h"
#include "values/Evaluator.h"

namespace brenko {

LabelElement::LabelElement(ViewWindow& w, int index) : QLabel(w.client), Element(w, Family::Label, index) {
    // Plain text, so a script's markup shows literally.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void LabelElement::setText(const QString& t) { QLabel::setText(t); }

ImageElement::ImageElement(ViewWindow& w, int index) : QLabel(w.client), Element(w, Family::Image, index) {
    setScaledContents(true);
    setMouseTracking(true);
}

bool ImageElement::load(const QImage& image, int type) {
    // A failed load keeps both the old picture and pictureType.
    if (image.isNull()) return false;
    picture = image;
    pictureType = type;
    setPixmap(QPixmap::fromImage(image));
    return true;
}

ScrollElement::ScrollElement(ViewWindow& w, Family family, int index)
    : QScrollBar(family == Family::VScroll ? Qt::Vertical : Qt::Horizontal, w.client), Element(w, family, index) {
    // setValue holds any assignment inside this range until the range is changed.
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    // Every change is one delayed click: five within 20 ms run it once.
    connect(this, &QScrollBar::valueChanged, this, [this] {
        EventRouter::fire(view.rt, &view, tag, ElementEvent::ScrollClick);
    });
}

void ScrollElement::keyPressEvent(QKeyEvent* e) {
    // Qt's scroll bars invert their controls for the vertical bar's sake,
    // which turns Left and Right round on a horizontal one.
    switch (e->key()) {
    case Qt::Key_Left: case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
    case Qt::Key_Right: case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
    default: QScrollBar::keyPressEvent(e); return;
    }
    e->accept();
}

void ScrollElement::assignValue(const QString& v) {
    // The text is evaluated as an expression; a NaN or infinite result leaves the value as it is.
    const double d = Rechne(view.rt, v);
    if (!std::isfinite(d)) return;
    // std::round rounds halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    setValue(int(std::clamp(std::round(d), -32768.0, 32767.0)));
}

}  // namespace brenko
