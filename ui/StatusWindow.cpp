/*
 * Builds and runs the status window. StatusBar keeps a drawn image of the progress bar and paints
 * from it. F_Status lays out a message label, a status line, the bar and a cancel button, with
 * sizes given in twips and converted to pixels. Command 41 reads a text and option letters,
 * adjusts the single form (made on first use through StatusForm) and then hands a StatusView to
 * UpdateStatus and FlushStatus. registerStatusWindow installs the present hook and a cleanup that
 * unloads the form. The dump and lookup functions show the form's four controls to the scripted
 * user.
 */
#include "ui/StatusWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <cmath>

#include "core/Events.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/StatusView.h"
#include "platform/WindowSystem.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "values/Val.h"
#include "core/Variables.h"

namespace brenko {

namespace {

// The classic system colours the bar is drawn in: the active title bar,
// the window background and the button face behind the bar.
const QColor kTitleColour(0x00, 0x00, 0x80);
const QColor kWindowColour(0xFF, 0xFF, 0xFF);
const QColor kFaceColour(0xC0, 0xC0, 0xC0);
constexpr int kGradientSteps = 32;
constexpr int kSegmentUnits = 5;

// Layout in twips: the margin around and between the controls, the bar's
// and the button's heights.
constexpr double kMargin = 60;
constexpr double kBarHeight = 255;
constexpr double kButtonHeight = 360;

const QString kNoCancelVar = QStringLiteral("Status_KeinAbbruch");
const QString kCancelEvent = QStringLiteral("Status_Abbruch");

bool scriptRunning(const Runtime& rt) { return rt.run.runtimeActive && !rt.run.ended; }

QString jsonBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Fortschritt")); }

void StatusBar::draw(int value, int max, bool gradient) {
    // A max of 0 or less falls back to 100, so the unit width never divides by zero; the value is
    // then clamped, e.g. draw(150, 0, false) shows 100 of 100.
    max_ = max > 0 ? max : 100;
    value_ = std::clamp(value, 0, max_);
    gradient_ = gradient;
    redraw();
}

void StatusBar::redraw() {
    // A widget not yet laid out still gets at least a 1x1 image, so QImage and QPainter always
    // have a valid surface.
    const QSize s = size().expandedTo(QSize(1, 1));
    // The image is made again only when the size changes; otherwise the old one is refilled.
    if (image_.size() != s) image_ = QImage(s, QImage::Format_RGB32);
    image_.fill(kFaceColour);
    QPainter p(&image_);
    const double unit = double(s.width()) / max_;
    // For example, width 300 and max 100 give a unit of 3 pixels, so value 33 fills 99 pixels.
    const int filled = int(std::lround(value_ * unit));
    if (gradient_) {
        // 32 bands over the filled part, from the title colour to the window colour.
        for (int i = 0; i < kGradientSteps; ++i) {
            // f runs from 0 to 1 in 31 steps, so the first band is exactly the title colour and
            // the last exactly the window colour.
            const double f = double(i) / (kGradientSteps - 1);
            const QColor c(int(std::lround(kTitleColour.red() + (kWindowColour.red() - kTitleColour.red()) * f)),
                           int(std::lround(kTitleColour.green() + (kWindowColour.green() - kTitleColour.green()) * f)),
                           int(std::lround(kTitleColour.blue() + (kWindowColour.blue() - kTitleColour.blue()) * f)));
            // Integer division spreads the filled width over the bands without gaps or overlap:
            // with filled 99, band 0 covers 0..3 and band 1 covers 3..6.
            const int x0 = filled * i / kGradientSteps, x1 = filled * (i + 1) / kGradientSteps;
            p.fillRect(QRect(x0, 0, x1 - x0, s.height()), c);
        }
    } else {
        p.fillRect(QRect(0, 0, filled, s.height()), kTitleColour);
        // Lines in the background colour every 5 units split it into segments.
        p.setPen(kFaceColour);
        // Lines start at unit 5 and stop before max, so none is drawn at either edge. On the
        // unfilled part they match the face colour and cannot be seen. With max 100 and width 300
        // they fall at x = 15, 30, ... 285.
        for (int u = kSegmentUnits; u < max_; u += kSegmentUnits) {
            const int x = int(std::lround(u * unit));
            p.drawLine(x, 0, x, s.height() - 1);
        }
    }
    // update only schedules a paintEvent, which copies the kept image.
    update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

// After a resize the image is drawn again at the new size from the stored value, max and style.
void StatusBar::resizeEvent(QResizeEvent*) { redraw(); }

F_Status::F_Status(Runtime& rt) : rt_(rt) {
    setObjectName(QStringLiteral("F_Status"));
    // A tool window: a fixed frame, out of the task bar, no system menu.
    // Showing a tool window raises it, which a platform without stacking
    // (offscreen) refuses with a complaint; there it is a plain window.
    const Qt::WindowType kind = rt.windowSystem().canRaise() ? Qt::Tool : Qt::Window;
    // CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimize or
    // maximize buttons.
    setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Status"));

    Meldung = new QLabel(QStringLiteral("-"), this);
    Meldung->setObjectName(QStringLiteral("Meldung"));
    Meldung->setTextFormat(Qt::PlainText);
    Meldung->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Meldung->setWordWrap(true);
    Status = new QLabel(QStringLiteral(" "), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setTextFormat(Qt::PlainText);
    Fortschritt = new StatusBar(this);
    Abbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    Abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    connect(Abbrechen, &QPushButton::clicked, this, [this] { cancel(); });

    const QMargins m = rt_.windowSystem().frameMargins();
    const QSize outer(px(kWidthTwips), px(kHeightTwips));
    // The fixed size is the client area: the outer size in twips less the frame margins, and at
    // least 1 pixel each way.
    setFixedSize(std::max(1, outer.width() - m.left() - m.right()), std::max(1, outer.height() - m.top() - m.bottom()));
    Fortschritt->draw(0, 100, false);
}

int F_Status::px(double twips) const { return int(std::lround(rt_.services.screen.twipsToPx(twips))); }

void F_Status::resizeEvent(QResizeEvent*) {
    // Every control takes the inner width less 120 twips.
    const int left = px(kMargin);
    // For example, a 400-pixel-wide form with a 4-pixel margin gives controls 392 pixels wide,
    // starting at x = 4.
    const int w = std::max(1, width() - px(2 * kMargin));
    const int line = fontMetrics().lineSpacing();
    int y = px(kMargin);
    Meldung->setGeometry(left, y, w, 3 * line);
    // Gaps between controls are half a margin, rounded down by integer division.
    y += 3 * line + px(kMargin) / 2;
    Status->setGeometry(left, y, w, line + 2);
    y += line + 2 + px(kMargin) / 2;
    Fortschritt->setGeometry(left, y, w, px(kBarHeight));
    y += px(kBarHeight) + px(kMargin);
    Abbrechen->setGeometry(left, y, w, px(kButtonHeight));
}

void F_Status::present(const StatusView& v) {
    if (windowTitle() != v.caption) setWindowTitle(v.caption);
    QString text = v.text;
    // Windows-style line breaks become single "\n" before the label sees them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Meldung->setText(text);
    Status->setText(v.status);
    Status->setToolTip(v.status);
    // A status text of its own is centred.
    Status->setAlignment((v.status.trimmed().isEmpty() ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    // The bar's style comes from the form's gradient field, not from the view.
    Fortschritt->draw(v.value, v.max, gradient);
    // Visibility changes only when it differs, so presenting a visible view again does not show
    // the window again.
    if (v.visible && !isVisible()) show();
    else if (!v.visible && isVisible()) hide();
}

void F_Status::centre() {
    const ScreenMetrics& s = rt_.services.screen;
    const QMargins m = rt_.windowSystem().frameMargins();
    // grownBy adds the frame margins, so the whole framed window is centred. For example, a
    // 1024-pixel screen and a 400-pixel outer width give x = 312.
    const QSize outer = size().grownBy(m);
    move((s.widthPx - outer.width()) / 2, (s.heightPx - outer.height()) / 2);
}

void F_Status::setWidthTwips(double twips) {
    if (!(twips >= kMinWidthTwips)) twips = kMinWidthTwips;   // also what no number gives
    // The width is capped at 32767 pixels' worth of twips.
    twips = std::min(twips, 32767.0 * rt_.services.screen.twipsPerPixel());
    const QMargins m = rt_.windowSystem().frameMargins();
    setFixedWidth(std::max(1, px(twips) - m.left() - m.right()));
}

void F_Status::setTopmost(bool on) {
    // Returning early when the flag already matches keeps setWindowFlag from hiding the window and
    // showing it again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
    // New flags hide a window; it comes back as it was.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

void F_Status::setOwner(QWidget* owner) {
    // winId makes the native windows exist, so windowHandle() is not null for the form or for the
    // owner's top-level window.
    winId();
    QWindow* parent = nullptr;
    if (owner) {
        owner->window()->winId();
        parent = owner->window()->windowHandle();
    }
    // A null parent removes any earlier owner.
    windowHandle()->setTransientParent(parent);
}

void F_Status::keyPressEvent(QKeyEvent* e) {
    // Only Escape without modifiers acts as cancel; with modifiers it takes the normal way.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // click() emits clicked and so calls cancel. While the button is disabled (option N, or a
        // cancel in progress), Escape does nothing.
        if (Abbrechen->isEnabled()) Abbrechen->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Without a system menu nothing closes the window but the program.
void F_Status::closeEvent(QCloseEvent* e) { e->ignore(); }

// The script may veto the cancel in its "Status_Abbruch" routine by setting
// "Status_KeinAbbruch" to a number other than 0; otherwise the program ends
// as a user's abort.
void F_Status::cancel() {
    Runtime& rt = rt_;
    // The cancel routine may unload the form, so self tells whether this object still exists
    // afterwards.
    QPointer<F_Status> self(this);
    // The variable is reset before the event, so only a value set by this cancel's routine can
    // veto it.
    SetVar(rt, kNoCancelVar, 0);
    // Disabling the button during the routine keeps a second click or Escape from entering cancel
    // again.
    Abbrechen->setEnabled(false);
    RaiseEvent(rt, kCancelEvent, EventKind::Immediate);
    // If the routine ended the program, nothing more happens and the button stays disabled.
    if (!scriptRunning(rt)) return;
    if (self) self->Abbrechen->setEnabled(true);
    // 0 means no veto: the end reason is recorded and the program ends with 1. Any other number is
    // reset, ready for the next cancel.
    if (ReadNumber(GetVar(rt, kNoCancelVar)) == 0) {
        rt.run.endReason = kEndUserAbort;
        EndProgram(rt, 1);
    } else {
        SetVar(rt, kNoCancelVar, 0);
    }
}

F_Status* FindStatusForm(Runtime& rt) {
    // Without UI state there can be no form.
    if (!rt.ui) return nullptr;
    return static_cast<F_Status*>(Ui(rt).statusForm.get());
}

F_Status& StatusForm(Runtime& rt) {
    UiState& ui = Ui(rt);
    // The form is made on first use and owned by UiState; the static_cast relies on statusForm
    // holding the F_Status made here.
    if (!ui.statusForm) ui.statusForm = std::make_unique<F_Status>(rt);
    return static_cast<F_Status&>(*ui.statusForm);
}

namespace {

// Unloads the form. It may be inside one of its own handlers (a "Status_
// Abbruch" routine that closes it): it goes from the event loop.
void unloadStatusForm(Runtime& rt) {
    if (!rt.ui) return;
    UiState& ui = Ui(rt);
    if (!ui.statusForm) return;
    // Ownership leaves UiState first, so a later StatusForm call makes a fresh form while the old
    // one waits for deletion.
    QWidget* form = ui.statusForm.release();
    form->hide();
    form->deleteLater();
}

// Each control becomes a JSON object of the same shape, with fixed values for fields these
// controls lack. isHidden is used, so a control counts as visible even while its form is hidden.
QString controlDump(QWidget* w, const QString& name, const QString& type, const QString& text) {
    const QRect g = w->geometry();
    return QStringLiteral("{\"name\":%1,\"type\":%2,\"text\":%3,\"x\":%4,\"y\":%5,\"width\":%6,\"height\":%7,"
                          "\"visible\":%8,\"enabled\":%9,\"checked\":false,\"items\":[],\"selected\":[],"
                          "\"current\":0}")
        .arg(jsonQuote(name), jsonQuote(type), jsonQuote(text))
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(jsonBool(!w->isHidden()), jsonBool(w->isEnabled()));
}

// 41: TEXT|OPTIONS
int cmdStatus(Runtime& rt, const QString& arg) {
    QString text = arg;
    const QString options = SplitLineO(text, true);
    // Option U presents and flushes an empty view, then unloads the form; the other options are
    // not looked at.
    if (OptionLetters(options).contains(u'U')) {
        UpdateStatus(rt, StatusView{});
        FlushStatus(rt);
        unloadStatusForm(rt);
        return 0;
    }
    F_Status& form = StatusForm(rt);
    QPointer<F_Status> guard(&form);
    const ScreenMetrics& s = rt.services.screen;
    // Starting from the last view means an empty text keeps the earlier message. The status line,
    // however, is rebuilt: without P or F it becomes empty.
    StatusView view = rt.statusWindow.view;
    if (!text.isEmpty()) view.text = text;
    QString status;
    bool statusGiven = false;
    // M counts for every P, wherever it stands.
    int full = 100;
    bool found = false;
    const QString m = GetSingleOption(rt, options, u'M', true, &found);
    if (found) {
        full = RoundToInt32(Rechne(rt, m));
        // For example, M0 or M-5 gives 100; M200 makes P50 a quarter of the bar.
        if (full <= 0) full = 100;
    }
    // A hidden form is centred first, so X, Y and W start from the centred position.
    if (!form.isVisible()) form.centre();
    bool gradient = false, drawn = false, showAgain = false, topmost = false, cancelEnabled = true;
    QString owner;
    QPoint at = form.pos();
    for (const auto& [letter, value] : Options(options)) {
        // Evaluating an option may end the program or unload the form, so both are checked before
        // each option.
        if (!guard || rt.run.ended) return 0;
        switch (letter.unicode()) {
        case 'P': {
            const int n = RoundToInt32(Rechne(rt, value));
            view.max = full;
            // The value is clamped, but the status text keeps the number: with M200, P250 fills
            // the bar and reads "250 %".
            view.value = std::clamp(n, 0, full);
            drawn = true;
            // Because F always sets status, F wins whether it comes before or after P.
            if (!statusGiven) status = NumberToText(n) + QStringLiteral(" %");
            break;
        }
        case 'V': gradient = true; break;
        case 'F':
            status = value;
            statusGiven = true;
            break;
        case 'C': view.caption = value; break;
        // X and Y are given in millimetres, converted to pixels and clamped to ±32767 before
        // rounding.
        case 'X': at.setX(int(std::lround(std::clamp(s.mmToPx(Rechne(rt, value)), -32767.0, 32767.0)))); break;
        case 'Y': at.setY(int(std::lround(std::clamp(s.mmToPx(Rechne(rt, value)), -32767.0, 32767.0)))); break;
        case 'W':
            // W first moves the form to any pending X/Y, then sets the width. A hidden form is
            // centred again for its new width, and at takes the resulting position, so a later X
            // or Y starts from it.
            form.move(at);
            form.setWidthTwips(s.mmToTwips(Rechne(rt, value)));
            if (!form.isVisible()) form.centre();
            at = form.pos();
            break;
        case 'N': cancelEnabled = false; break;
        case 'T': topmost = true; break;
        case 'S': showAgain = true; break;
        case 'I': owner = value; break;
        default: break;
        }
        // X and Y move the form at once, so a following W keeps that position.
        if (letter == u'X' || letter == u'Y') form.move(at);
    }
    if (!guard || rt.run.ended) return 0;
    // The bar's style counts for the value this command draws.
    if (drawn) form.gradient = gradient;
    form.Abbrechen->setEnabled(cancelEnabled);
    // Topmost and the cancel button are set by every command: a command without T clears topmost,
    // and one without N enables cancel.
    form.setTopmost(topmost);
    view.status = status;
    view.visible = true;
    // The owner is set and the form shown only when it is hidden or option S is given.
    const bool show = !form.isVisible() || showAgain;
    if (show) {
        // An unknown owner name finds null, which means no owner.
        ViewWindow* o = owner.isEmpty() ? nullptr : Ui(rt).find(TrimBlanks(owner));
        form.setOwner(o);
    }
    // A new bar drawing even when the numbers stay: the style may differ.
    if (drawn && view == rt.statusWindow.view) form.Fortschritt->draw(view.value, view.max, form.gradient);
    UpdateStatus(rt, view);
    FlushStatus(rt);
    // The guard is checked again, so the show never reaches a form that no longer exists.
    if (guard && show) {
        guard->show();
        // The form is raised only where the platform supports stacking, as in the constructor.
        if (rt.windowSystem().canRaise()) guard->raise();
    }
    return 0;
}

}  // namespace

QString StatusFormDump(Runtime& rt) {
    F_Status* f = FindStatusForm(rt);
    // An empty string means no form; positions and sizes are in pixels.
    if (!f) return QString();
    const QPoint at = f->pos();
    QStringList controls;
    controls << controlDump(f->Meldung, QStringLiteral("Meldung"), QStringLiteral("Label"), f->Meldung->text())
             << controlDump(f->Status, QStringLiteral("Status"), QStringLiteral("Label"), f->Status->text())
             << controlDump(f->Fortschritt, QStringLiteral("Fortschritt"), QStringLiteral("PictureBox"),
                            QString::number(f->Fortschritt->value()))
             << controlDump(f->Abbrechen, QStringLiteral("Abbrechen"), QStringLiteral("CommandButton"),
                            f->Abbrechen->text());
    return QStringLiteral("{\"name\":\"F_Status\",\"caption\":%1,\"visible\":%2,\"x\":%3,\"y\":%4,\"width\":%5,"
                          "\"height\":%6,\"elements\":[%7]}")
        .arg(jsonQuote(f->windowTitle()), jsonBool(f->isVisible()))
        .arg(at.x())
        .arg(at.y())
        .arg(f->width())
        .arg(f->height())
        .arg(controls.join(u','));
}

QWidget* StatusFormControl(Runtime& rt, const QString& name) {
    F_Status* f = FindStatusForm(rt);
    if (!f) return nullptr;
    for (QWidget* w : {static_cast<QWidget*>(f->Meldung), static_cast<QWidget*>(f->Status),
                       static_cast<QWidget*>(f->Fortschritt), static_cast<QWidget*>(f->Abbrechen)})
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

void registerStatusWindow(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Status, cmdStatus, ArgPrep::Substitute},   // status window
    };
    rt.commands.add(kRows);
    rt.statusWindow.present = [](Runtime& r, const StatusView& v) {
        // Nothing to hide where no window was ever shown.
        if (!v.visible && !FindStatusForm(r)) return;
        // Any other view makes the form if needed and presents the view.
        StatusForm(r).present(v);
    };
    // The cleanup unloads the form together with the other windows.
    rt.addCleanup(kCleanWindows, [&rt] { unloadStatusForm(rt); });
}

}  // namespace brenko
