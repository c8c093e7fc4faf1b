// F_Status: the status window of command 41 and of the file commands'
// progress. One per runtime, made on first use; what it shows is the
// StatusView of core/StatusView.h, which this window presents. The form
// itself adds what only a window has: position, width, the bar's style, the
// cancel button's state, topmost and owner.
#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"

class QLabel;
class QPushButton;

namespace brenko {

struct Runtime;

// The bar: a drawing that is kept (it survives hiding and showing) and
// redrawn only when the value, the full value or the style changes.
class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent);
    // value is limited to 0..max; one unit is the width divided by max.
    void draw(int value, int max, bool gradient);
    int value() const { return value_; }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void redraw();
    QImage image_;
    int value_ = 0;
    int max_ = 100;
    bool gradient_ = false;
};

class F_Status : public QWidget {
public:
    explicit F_Status(Runtime& rt);

    // Shows view: texts, bar, visibility.
    void present(const StatusView& view);
    void centre();
    // Outer width in twips (the frame included), at least kMinWidthTwips.
    void setWidthTwips(double twips);
    void setTopmost(bool on);
    // Owned by (kept above) the top-level window of owner; null: no owner.
    void setOwner(QWidget* owner);
    bool gradient = false;   // how the next value is drawn

    QLabel* Meldung;         // the message line, three lines high
    QLabel* Status;          // the status line
    StatusBar* Fortschritt;  // the progress bar
    QPushButton* Abbrechen;  // "&Abbrechen", also the Escape key

    static constexpr double kWidthTwips = 5535;
    static constexpr double kHeightTwips = 1995;
    static constexpr double kMinWidthTwips = 2800;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void cancel();
    int px(double twips) const;
    Runtime& rt_;
};

// The form, made on first use.
F_Status& StatusForm(Runtime& rt);
// The form if there is one.
F_Status* FindStatusForm(Runtime& rt);

// The status window as the scripted user sees it: a window "F_Status" with
// the controls "Meldung", "Status", "Fortschritt" and "Abbrechen". The
// window's object in a dump, empty while there is no form.
QString StatusFormDump(Runtime& rt);
// A control of the form by name (any case), or null.
QWidget* StatusFormControl(Runtime& rt, const QString& name);

// Command 41 and the presenting hook of the status window.
void registerStatusWindow(Runtime& rt);

}  // namespace brenko
