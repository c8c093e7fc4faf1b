// Labels, pictures and scroll bars: the elements that show rather than take
// text.
#pragma once
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "ui/Element.h"

namespace brenko {

// Label: a caption, with J a single border and no automatic sizing.
class LabelElement : public QLabel, public Element {
public:
    LabelElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    QString value() override { return text(); }
    void assignValue(const QString& v) override { setText(v); }
    QString text() override { return QLabel::text(); }
    void setText(const QString& t) override;
    bool autoSize = true;
};

// Image1: a picture stretched over the element.
class ImageElement : public QLabel, public Element {
public:
    ImageElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    // Shows a new picture; a null one leaves the old in place.
    bool load(const QImage& image, int type);
    QImage picture;
    QImage elementPicture() const override { return picture; }
    int pictureType = 0;   // 0 none, 1 bitmap, 2 metafile, 3 icon, 4 enhanced metafile
};

// VScroll1, HScroll1: -32768..32767, the value an expression.
class ScrollElement : public QScrollBar, public Element {
public:
    ScrollElement(ViewWindow& window, Family family, int index);
    QWidget* widget() override { return this; }
    QString value() override { return QString::number(QScrollBar::value()); }
    void assignValue(const QString& v) override;
    QString text() override { return value(); }
    void setText(const QString& t) override { assignValue(t); }

protected:
    // Right and Down increase, Left and Up decrease, whatever the bar's
    // direction.
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace brenko
