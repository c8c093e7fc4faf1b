#include "ui/HostedControls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMetaProperty>

#include "core/Events.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"

namespace brenko {

namespace {

QString jsonText(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            else out += c;
        }
    }
    return out + u'"';
}

const char* boolText(bool b) { return b ? "true" : "false"; }

// The value a script reads: the control's user property (a button's checked
// state, a text field's text), else its text.
QString userValue(QWidget* w) {
    const QMetaProperty p = w->metaObject()->userProperty();
    QVariant v = p.isValid() ? p.read(w) : w->property("text");
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    return v.toString();
}

}  // namespace

clCtlExt::clCtlExt(clCtlExtWrapper& callback, QString itemId) : cCallback(callback), itemId(std::move(itemId)) {}

clCtlExt::~clCtlExt() {
    if (objExt) delete objExt.data();
}

QWidget* clCtlExt::AddToForm(QWidget* form, const QString& progId) {
    UiState& ui = Ui(cCallback.rt);
    if (!ui.controlMaker || !form) return nullptr;
    QWidget* w = nullptr;
    try {
        w = ui.controlMaker(progId, form);
    } catch (...) {
        w = nullptr;
    }
    if (!w) return nullptr;
    if (w->parentWidget() != form) w->setParent(form);
    w->setObjectName(itemId);
    objExt = w;
    w->installEventFilter(this);
    // A button's click is the event every button control has; other
    // events come through the plugin's control_event.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString id = itemId;
        clCtlExtWrapper* wrapper = &cCallback;
        QObject::connect(b, &QAbstractButton::clicked, this, [wrapper, id] { wrapper->ObjectEvent(id, QStringLiteral("Click")); });
    }
    if (form->isVisible()) w->show();
    return w;
}

bool clCtlExt::eventFilter(QObject* watched, QEvent* e) {
    // Drag events are not passed on; focus changes are.
    if (watched == objExt) {
        if (e->type() == QEvent::FocusIn) cCallback.GotFocus(itemId);
        else if (e->type() == QEvent::FocusOut) cCallback.LostFocus(itemId);
    }
    return false;
}

clCtlExtWrapper::clCtlExtWrapper(Runtime& rt, ViewWindow* window, QObject* parent)
    : QObject(parent), rt(rt), window_(window) {}

clCtlExtWrapper::~clCtlExtWrapper() = default;

QWidget* clCtlExtWrapper::AddToForm(QWidget* form, const QString& progId, const QString& itemId, bool noCreate) {
    const QString key = upper(itemId);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second.ext->objExt;
    if (noCreate || key.isEmpty()) return nullptr;
    auto ext = std::make_unique<clCtlExt>(*this, itemId);
    clCtlExt* made = ext.get();
    entries_.emplace(key, Entry{std::move(ext), nextSerial_++});
    if (progId.isEmpty()) return nullptr;   // the ID stays registered without a control
    QWidget* w = made->AddToForm(form, progId);
    // A control that could not be made leaves no ID behind: a later try
    // with a ProgID that works must not find a dead entry.
    if (!w) entries_.erase(key);
    return w;
}

QWidget* clCtlExtWrapper::GetCtl(const QString& itemId) const {
    auto it = entries_.find(upper(itemId));
    return it == entries_.end() ? nullptr : it->second.ext->objExt.data();
}

bool clCtlExtWrapper::isRegistered(const QString& itemId) const { return entries_.count(upper(itemId)) != 0; }

bool clCtlExtWrapper::RemoveControl(QWidget*, const QString& itemId) {
    auto it = entries_.find(upper(itemId));
    if (it == entries_.end()) return false;
    // The entry goes first: the control's deletion may send focus events.
    std::unique_ptr<clCtlExt> ext = std::move(it->second.ext);
    entries_.erase(it);
    if (ext->objExt) {
        ext->objExt->removeEventFilter(ext.get());
        ext->objExt->hide();
        ext->objExt->deleteLater();
        ext->objExt = nullptr;
    }
    return true;
}

QString clCtlExtWrapper::itemOf(const QWidget* control) const {
    for (const auto& [key, entry] : entries_)
        if (entry.ext->objExt == control) return entry.ext->itemId;
    return QString();
}

std::vector<std::pair<QString, QWidget*>> clCtlExtWrapper::controls() const {
    std::vector<std::tuple<uint64_t, QString, QWidget*>> sorted;
    for (const auto& [key, entry] : entries_)
        if (entry.ext->objExt) sorted.emplace_back(entry.serial, entry.ext->itemId, entry.ext->objExt.data());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<std::pair<QString, QWidget*>> out;
    for (auto& [serial, id, w] : sorted) out.emplace_back(id, w);
    return out;
}

void clCtlExtWrapper::GotFocus(const QString& itemId) {
    if (window_) EventRouter::fire(rt, window_, itemId, ElementEvent::FocusIn);
}

void clCtlExtWrapper::LostFocus(const QString& itemId) {
    if (window_) EventRouter::fire(rt, window_, itemId, ElementEvent::FocusOut);
}

void clCtlExtWrapper::ObjectEvent(const QString& itemId, const QString& eventName) {
    Ui(rt).lastHostedEvent = itemId + u'.' + eventName;
    if (!window_ || window_->isClosing || rt.run.ended) return;
    // An event the control raises while its previous one is dispatched is
    // not dispatched again.
    if (objectEventGuard_) return;
    objectEventGuard_ = true;
    QPointer<clCtlExtWrapper> alive(this);
    Ui(rt).lastEventElement = itemId;
    const QString base = QStringLiteral("ActiveX_Element");
    for (const QString& name : {base + u'_' + itemId + u'_' + eventName, base + u'_' + eventName, base + u'_' + itemId, base}) {
        if (RaiseEvent(rt, name, EventKind::Immediate) != EventResult::None) break;
        if (!alive) return;
    }
    if (alive) objectEventGuard_ = false;
}

clCtlExtWrapper* FindObjExtW(const ViewWindow& window) {
    return window.findChild<clCtlExtWrapper*>(QString(), Qt::FindDirectChildrenOnly);
}

clCtlExtWrapper& ObjExtW(Runtime& rt, ViewWindow& window) {
    if (clCtlExtWrapper* w = FindObjExtW(window)) return *w;
    // A child of the window: it goes with the window.
    return *new clCtlExtWrapper(rt, &window, &window);
}

clCtlExtWrapper& ServiceFormControls(Runtime& rt) {
    UiState& ui = Ui(rt);
    if (!ui.serviceFormControls) ui.serviceFormControls = std::make_shared<clCtlExtWrapper>(rt, nullptr, nullptr);
    return *ui.serviceFormControls;
}

QString LastHostedEvent(Runtime& rt) { return Ui(rt).lastHostedEvent; }

bool ReadHostedControl(ViewWindow& window, const QString& name, const QString& property, QString& value) {
    clCtlExtWrapper* c = FindObjExtW(window);
    QWidget* w = c ? c->GetCtl(name) : nullptr;
    if (!w) return false;
    if (property.isEmpty()) {
        value = userValue(w);
        return true;
    }
    // A Qt property by name, any case.
    const QMetaObject* mo = w->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QString::fromLatin1(p.name()).compare(property, Qt::CaseInsensitive) != 0) continue;
        const QVariant v = p.read(w);
        value = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("-1") : QStringLiteral("0")) : v.toString();
        return true;
    }
    return true;
}

QStringList HostedControlsDump(ViewWindow& window) {
    QStringList out;
    clCtlExtWrapper* c = FindObjExtW(window);
    if (!c) return out;
    for (const auto& [id, w] : c->controls()) {
        const QRect g = w->geometry();
        bool checked = false;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) checked = b->isChecked();
        out << QStringLiteral("{\"name\":%1,\"type\":\"ActiveX\",\"class\":%2,\"text\":%3,\"x\":%4,\"y\":%5,\"width\":%6,"
                              "\"height\":%7,\"visible\":%8,\"enabled\":%9,\"checked\":%10,\"items\":[],\"selected\":[]}")
                   .arg(jsonText(id), jsonText(QString::fromLatin1(w->metaObject()->className())),
                        jsonText(w->property("text").isValid() ? w->property("text").toString() : userValue(w)))
                   .arg(g.x())
                   .arg(g.y())
                   .arg(g.width())
                   .arg(g.height())
                   .arg(QString::fromLatin1(boolText(!w->isHidden())), QString::fromLatin1(boolText(w->isEnabled())),
                        QString::fromLatin1(boolText(checked)));
    }
    return out;
}

QWidget* HostedControlWidget(ViewWindow& window, const QString& name) {
    clCtlExtWrapper* c = FindObjExtW(window);
    return c ? c->GetCtl(name) : nullptr;
}

}  // namespace brenko
