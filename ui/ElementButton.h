// Buttons and option buttons: B_Button paints a push button or, once it has
// the check-box style, a check box, so that one member can switch between
// them; Option1 is the window's one group of option buttons.
#pragma once
#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <QRgba64>
#include <QColor>
#include <QImage>
#include <QRadioButton>

#include "ui/Element.h"

namespace brenko {

class ButtonElement : public QAbstractButton, public Element {
public:
    ButtonElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    QString value() override;
    void assignValue(const QString& v) override;
    QString text() override { return QAbstractButton::text(); }
    void setText(const QString& t) override { QAbstractButton::setText(t); }

    void setCheckBox(bool on);
    bool isCheckBox() const { return checkBox_; }
    void setBackground(const QColor& c);
    void setPicture(const QImage& image);
    QImage elementPicture() const override { return picture_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawFace(QPainter& p, QStyleOptionButton& opt);

    bool checkBox_ = false;
    QColor background_;   // invalid: the style's own
    QImage picture_;
    // The face as last painted, and what it was painted from: a button that
    // only moved is copied, not laid out and styled again.
    // Compared on every paint, so read straight from the widget, without
    // copying its font or caption.
    struct FaceKey {
        int state = -1, direction = 0;
        bool checkBox = false, checked = false;
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0, picture = 0;
        QRgba64 background;
        bool hasBackground = false;
        const void* style = nullptr;
        bool operator==(const FaceKey&) const = default;
    };
    FaceKey currentFace() const;
    QPixmap face_;
    FaceKey faceKey_;
    QFont faceFont_;
    QString faceText_;
};

class OptionElement : public QRadioButton, public Element {
public:
    OptionElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    QString value() override;
    void assignValue(const QString& v) override;
    QString text() override { return QRadioButton::text(); }
    void setText(const QString& t) override { QRadioButton::setText(t); }

protected:
    // The whole element takes the click, not only its circle and caption.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace brenko
