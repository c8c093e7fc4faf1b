/*
 * Provides a push button that can switch to a check box, and an option button, as script elements.
 * Both raise the script's Click event through EventRouter whenever Qt emits clicked, and both read
 * and take their checked state as truth text and evaluated expressions. ButtonElement paints
 * itself into the cached pixmap face_. paintEvent builds a FaceKey from currentFace() and compares
 * it, together with the font and caption, against what the cached face was drawn from. Only on a
 * difference does it rebuild the face through drawFace; otherwise it just copies the pixmap.
 */
#include "ui/ElementButton.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionButton>
#include <QStyle>

#include "core/Runtime.h"
#include "ui/EventRouter.h"
#include "ui/ViewWindow.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

// Qt emits clicked for mouse, keyboard and programmatic clicks alike. Each of them sends the Click
// event under the element's current tag.
ButtonElement::ButtonElement(ViewWindow& w, int index) : QAbstractButton(w.client), Element(w, Family::Button, index) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        EventRouter::fire(view.rt, &view, tag, ElementEvent::Click);
    });
}

// Leaving check-box mode also clears the checked state, so a push button never stays latched.
// update() is needed because checkBox is part of the face key.
void ButtonElement::setCheckBox(bool on) {
    checkBox_ = on;
    setCheckable(on);
    if (!on) setChecked(false);
    update();
}

void ButtonElement::setBackground(const QColor& c) {
    background_ = c;
    update();
}

void ButtonElement::setPicture(const QImage& image) {
    picture_ = image;
    update();
}

// A push button always reads as false. Only a checked check box reads as true.
QString ButtonElement::value() { return TruthToText(checkBox_ && isChecked()); }

// Push buttons ignore assignment. For a check box any non-zero result checks it: "2" checks, "0"
// clears.
void ButtonElement::assignValue(const QString& v) {
    if (checkBox_) setChecked(Rechne(view.rt, v) != 0);
}

// The padding is wider for a check box to leave room for its indicator. A 40x14 caption gives
// 56x24 as a push button and 64x24 as a check box.
QSize ButtonElement::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, QAbstractButton::text());
    return text + QSize(checkBox_ ? 24 : 16, 10);
}

ButtonElement::FaceKey ButtonElement::currentFace() const {
    // The state bits that QStyleOption::initFrom takes from the widget.
    const QWidget* top = window();
    int state = 0;
    if (isEnabled()) state |= QStyle::State_Enabled;
    if (hasFocus()) state |= QStyle::State_HasFocus;
    if (top->testAttribute(Qt::WA_KeyboardFocusChange)) state |= QStyle::State_KeyboardFocusChange;
    if (underMouse()) state |= QStyle::State_MouseOver;
    if (top->isActiveWindow()) state |= QStyle::State_Active;
    if (isWindow()) state |= QStyle::State_Window;
    if (isDown()) state |= QStyle::State_Sunken;
    // The palette and picture are compared by cache key, not by content. The background is
    // compared as its value plus its validity, since an invalid colour means the style's own
    // colour.
    return FaceKey{state,           int(layoutDirection()), checkBox_,          isChecked(),
                   size(),          devicePixelRatioF(),    palette().cacheKey(), picture_.cacheKey(),
                   background_.rgba64(), background_.isValid(), style()};
}

void ButtonElement::paintEvent(QPaintEvent*) {
    const FaceKey key = currentFace();
    // Font and caption are held outside FaceKey and are compared separately. An empty face_ always
    // forces a first paint.
    if (key != faceKey_ || face_.isNull() || font() != faceFont_ || QAbstractButton::text() != faceText_) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.text = QAbstractButton::text();
        // Sunken is added here to match the key's state bits, so an identical key means an
        // identical face.
        if (isDown()) opt.state |= QStyle::State_Sunken;
        // The pixmap is sized in device pixels: a 100x30 widget at ratio 2 gets a 200x60 pixmap,
        // which still paints at 100x30 logical pixels.
        face_ = QPixmap(size() * key.ratio);
        face_.setDevicePixelRatio(key.ratio);
        // A transparent fill lets the parent show through wherever the style leaves the face
        // unpainted.
        face_.fill(Qt::transparent);
        // Set up as a painter on the widget would be.
        QPainter fp(&face_);
        fp.setFont(font());
        fp.setPen(QPen(palette().brush(foregroundRole()), 1));
        fp.setBackground(palette().brush(backgroundRole()));
        drawFace(fp, opt);
        fp.end();
        // The key, font and caption are stored only after a rebuild, so the next paint compares
        // against what face_ really shows.
        faceKey_ = key;
        faceFont_ = font();
        faceText_ = opt.text;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, face_);
}

void ButtonElement::drawFace(QPainter& p, QStyleOptionButton& opt) {
    QStyle* s = style();
    if (checkBox_) {
        // For a check box the colour fills the whole rectangle beneath the style's indicator and
        // label.
        opt.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        if (background_.isValid()) p.fillRect(rect(), background_);
        s->drawControl(QStyle::CE_CheckBox, &opt, &p, this);
        return;
    }
    opt.state |= QStyle::State_Raised;
    // For a push button the colour goes to the style as the Button role for the bevel. It is then
    // filled 2px inside the edge, so it shows even with styles that ignore that role.
    if (background_.isValid()) opt.palette.setColor(QPalette::Button, background_);
    s->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    if (background_.isValid()) p.fillRect(rect().adjusted(2, 2, -2, -2), background_);
    QRect inner = rect().adjusted(3, 3, -3, -3);
    if (!picture_.isNull()) {
        // The picture above the caption, centred, never enlarged.
        const QSize size = picture_.size().scaled(inner.size(), Qt::KeepAspectRatio).boundedTo(picture_.size());
        // The picture is centred horizontally. It is centred vertically only when there is no
        // caption; otherwise it sits at the top.
        const QRect place(inner.x() + (inner.width() - size.width()) / 2,
                          opt.text.isEmpty() ? inner.y() + (inner.height() - size.height()) / 2 : inner.y(), size.width(),
                          size.height());
        p.drawImage(place, picture_);
        // The caption is then drawn only in the area below the picture.
        if (!opt.text.isEmpty()) inner.setTop(place.bottom() + 1);
    }
    opt.rect = inner;
    s->drawControl(QStyle::CE_PushButtonLabel, &opt, &p, this);
}

OptionElement::OptionElement(ViewWindow& w, int index) : QRadioButton(w.client), Element(w, Family::Option, index) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        EventRouter::fire(view.rt, &view, tag, ElementEvent::Click);
    });
}

QString OptionElement::value() { return TruthToText(isChecked()); }

void OptionElement::assignValue(const QString& v) {
    // Deselecting the only selected member of an exclusive group needs the
    // group let go for a moment.
    const bool on = Rechne(view.rt, v) != 0;
    // An auto-exclusive radio button refuses to uncheck itself, so exclusivity is switched off
    // around the call. Any other case goes straight to setChecked.
    if (!on && isChecked()) {
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
        return;
    }
    setChecked(on);
}

}  // namespace brenko
