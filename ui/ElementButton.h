// Buttons and option buttons: B_Button paints a push button or, once it has
// the check-box style, a check box, so that one member can switch between
// them; Option1 is the window's one group of option buttons.
#pragma once
#include <QAbstractButton>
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
    bool checkBox_ = false;
    QColor background_;   // invalid: the style's own
    QImage picture_;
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
