// The registry listings scripts read by name: REGSCHLÜSSEL lists the
// subkeys of a key, REGWERT its values, one per reading; REGWERTINHALT and
// REGWERTTYP tell the content and type of the value REGWERT gave last.
// A reading with an argument starts a listing; without one it goes on.
// Names and contents of any length are listed whole.
#include "core/Runtime.h"
#include "system/Registry.h"
#include "system/SystemNames.h"
#include "core/SpecialNames.h"

namespace brenko {

namespace {

using R = Runtime;
using C = const PlaceholderCall;

void readSubkey(Runtime& rt, const PlaceholderCall& c, QString& v) {
    SystemNameState& s = SystemNames(rt);
    RegistryState& reg = registryState(rt);
    if (!c.argOrig.isEmpty()) {
        reg.subkeyCursor = StartRegistryEnumeration(c.arg, !c.arg.endsWith(u'\\'));
        s.subkeysStarted = true;
    }
    if (s.subkeysStarted) v = NextRegistrySubkey(rt, reg.subkeyCursor);
}

void readValue(Runtime& rt, const PlaceholderCall& c, QString& v) {
    SystemNameState& s = SystemNames(rt);
    RegistryState& reg = registryState(rt);
    if (!c.argOrig.isEmpty()) {
        reg.valueCursor = StartRegistryEnumeration(c.arg, false);
        s.valuesStarted = true;
    }
    if (s.valuesStarted) v = NextRegistryValue(rt, reg.valueCursor);
}

}  // namespace

void registerRegistryNames(NameTables& names) {
    names.addReader(QStringLiteral("REGSCHLÜSSEL"), readSubkey);
    names.addReader(QStringLiteral("REGWERT"), readValue);
    names.addReader(QStringLiteral("REGWERTINHALT"), [](R& rt, C&, QString& v) { v = registryState(rt).valueCursor.data; });
    names.addReader(QStringLiteral("REGWERTTYP"),
                    [](R& rt, C&, QString& v) { v = QString::number(registryState(rt).valueCursor.type); });
}

}  // namespace brenko
