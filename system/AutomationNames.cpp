// Automation objects by name: assigning an identifier to OLEOBJEKT.KEY
// creates the object under KEY, the empty text releases it, and
// OLEOBJEKT.KEY.MEMBER sets a property; reading [OLEOBJEKT.KEY] gives its
// default value and [OLEOBJEKT.KEY.MEMBER a,b] calls a method. The objects
// come from the runtime's automation factory, which on this system creates
// none: every creation is refused with the warning scripts expect.
#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "system/SystemNames.h"
#include "core/SpecialNames.h"

namespace brenko {

namespace {

// "OLEOBJEKT.KEY.MEMBER": the key between the first and the second dot, the
// member after it.
void splitName(const QString& name, QString& key, QString& member) {
    const QString rest = name.mid(10);   // after "OLEOBJEKT."
    const qsizetype dot = rest.indexOf(u'.');
    key = dot < 0 ? rest : rest.left(dot);
    member = dot < 0 ? QString() : rest.mid(dot + 1);
}

AutomationObject* objectOf(Runtime& rt, const QString& key) {
    auto& objects = SystemNames(rt).objects;
    const auto it = objects.find(key);
    return it == objects.end() ? nullptr : it->second.get();
}

void create(Runtime& rt, const QString& key, const QString& progId) {
    SystemNameState& s = SystemNames(rt);
    std::unique_ptr<AutomationObject> object;
    if (!s.objects.count(key)) object = s.automation->create(progId);
    if (object) {
        s.objects.emplace(key, std::move(object));
        if (!s.objectCleanupRegistered) {
            s.objectCleanupRegistered = true;
            rt.addCleanup(kCleanObjects, [&rt] { SystemNames(rt).objects.clear(); });
        }
        return;
    }
    SetError(rt, 429, QStringLiteral("Objekterstellung durch ActiveX-Komponente nicht möglich"));
    ReportWarning(rt, QStringLiteral("Objekt ") + progId + QStringLiteral(" konnte nicht erstellt werden"),
                  QStringLiteral("bei OLEObjekt"));
    // The warning was the report.
    rt.error.clear();
}

void assignObject(Runtime& rt, const AssignCall& c, const QString& value) {
    QString key, member;
    splitName(c.name, key, member);
    if (member.isEmpty()) {
        if (value.isEmpty()) SystemNames(rt).objects.erase(key);
        else create(rt, key, value);
        return;
    }
    AutomationObject* object = objectOf(rt, key);
    if (!object) SetError(rt, 424, QStringLiteral("Objekt erforderlich"));
    else if (!object->setProperty(member, value))
        SetError(rt, 438, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht"));
}

void readObject(Runtime& rt, const PlaceholderCall& c, QString& v) {
    QString key, member;
    splitName(c.name, key, member);
    AutomationObject* object = objectOf(rt, key);
    if (!object) return;
    std::optional<QString> result;
    if (member.isEmpty()) {
        result = object->value();
    } else if (!c.arg.isEmpty()) {
        const QStringList args = c.arg.split(u',');
        if (args.size() <= 3) result = object->call(member, args);
    } else {
        result = object->call(member, {});
        if (!result) result = object->property(member);
    }
    if (result) v = *result;
}

}  // namespace

void registerAutomationNames(NameTables& names) {
    names.addReader(QStringLiteral("OLEOBJEKT."), readObject);
    names.addSetter(QStringLiteral("OLEOBJEKT"), assignObject);
    names.addSetter(QStringLiteral("OLEOBJEKT."), assignObject);
}

}  // namespace brenko
