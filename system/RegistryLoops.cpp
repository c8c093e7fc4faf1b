// The registry items of the loop command: subkeys (mode 4) and value names
// (mode 5) of the key named by the loop's source. The cursors belong to the
// executor invocation, so every enumeration loop running in it shares them.
#include "core/Runtime.h"
#include "system/Registry.h"

namespace brenko {

namespace {
struct LoopCursors {
    RegistryCursor subkeys;
    RegistryCursor values;
};
}  // namespace

QString RegistryLoopItem(Runtime& rt, int mode, const QString& source, bool first) {
    Invocation* inv = rt.frame;
    if (!inv) return QString();
    if (!inv->enumeration) inv->enumeration = std::make_shared<LoopCursors>();
    auto& c = *static_cast<LoopCursors*>(inv->enumeration.get());
    if (mode == 4) {
        if (first) c.subkeys = StartRegistryEnumeration(source, true);
        return NextRegistrySubkey(rt, c.subkeys);
    }
    if (first) c.values = StartRegistryEnumeration(source, false);
    return NextRegistryValue(rt, c.values);
}

}  // namespace brenko
