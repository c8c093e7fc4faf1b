// Hosted controls: widgets that plugins make, placed on a view window (or on
// the hidden service form) under an element name. Each window has one
// container, clCtlExtWrapper, keyed by item ID without regard to case; each
// entry is a clCtlExt that holds the control and reports its events to the
// container, which turns them into the script's "ActiveX_Element..." events.
//
// The container does not know how a control is made: the plugin layer
// installs a maker (UiState::controlMaker) that asks the plugins for a
// widget of a ProgID they declare. Any other ProgID makes nothing.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

namespace brenko {

struct Runtime;
class ViewWindow;
class clCtlExtWrapper;

// One hosted control.
class clCtlExt : public QObject {
    Q_OBJECT
public:
    clCtlExt(clCtlExtWrapper& callback, QString itemId);
    ~clCtlExt() override;
    // Makes the control of ProgID on the window and keeps it; null when no
    // plugin makes that ProgID.
    QWidget* AddToForm(QWidget* form, const QString& progId);

    QPointer<QWidget> objExt;
    clCtlExtWrapper& cCallback;
    const QString itemId;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The container of one view window (window set) or of the service form
// (window null: its controls raise no script events).
class clCtlExtWrapper : public QObject {
    Q_OBJECT
public:
    clCtlExtWrapper(Runtime& rt, ViewWindow* window, QObject* parent);
    ~clCtlExtWrapper() override;

    // The control registered under itemId, made first when there is none
    // (unless noCreate). An empty ProgID registers the ID without a control.
    QWidget* AddToForm(QWidget* form, const QString& progId, const QString& itemId, bool noCreate);
    QWidget* GetCtl(const QString& itemId) const;
    // True when an entry was registered under itemId.
    bool RemoveControl(QWidget* form, const QString& itemId);
    bool isRegistered(const QString& itemId) const;
    // The item ID of a control of this container, or empty.
    QString itemOf(const QWidget* control) const;

    // The controls in registration order (those with a widget).
    std::vector<std::pair<QString, QWidget*>> controls() const;

    // What the entries report.
    void GotFocus(const QString& itemId);
    void LostFocus(const QString& itemId);
    void ObjectEvent(const QString& itemId, const QString& eventName);

    Runtime& rt;

private:
    QPointer<ViewWindow> window_;
    bool objectEventGuard_ = false;
    uint64_t nextSerial_ = 0;
    struct Entry {
        std::unique_ptr<clCtlExt> ext;
        uint64_t serial;
    };
    std::map<QString, Entry> entries_;   // upper-case item ID
};

// The container of a view window (objExtW), made with the first use.
clCtlExtWrapper& ObjExtW(Runtime& rt, ViewWindow& window);
// The container of the hidden service form.
clCtlExtWrapper& ServiceFormControls(Runtime& rt);
// The window's container when it has one.
clCtlExtWrapper* FindObjExtW(const ViewWindow& window);

// The last event of a hosted control: "ITEM.EVENT", empty before the first.
QString LastHostedEvent(Runtime& rt);

// "Anzeige.Element NAME[.PROPERTY]" for a hosted control: the control's user
// property (its value) or the Qt property of that name. False when no
// hosted control has that name on the window.
bool ReadHostedControl(ViewWindow& window, const QString& name, const QString& property, QString& value);

// The scripted user's view: the hosted controls of a window as dump
// entries, and the widget a "W.E" names.
QStringList HostedControlsDump(ViewWindow& window);
QWidget* HostedControlWidget(ViewWindow& window, const QString& name);

}  // namespace brenko
