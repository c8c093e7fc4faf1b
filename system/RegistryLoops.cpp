// The registry items of the loop command: subkeys (mode 4) and value names
// (mode 5) of the key named by the loop's source. The cursors belong to the
// executor invocation, so every enumeration loop running in it shares them.
#include "core/Runtime.h"
#include "system/Registry.h"

namespace brenko {

// The state of the loops of one invocation (core/Executor.h).
struct RegistryLoopCursors {
    RegistryCursor subkeys;
    RegistryCursor values;
};

QString RegistryLoopItem(Runtime& rt, int mode, const QString& source, bool first) {
    Invocation* inv = rt.frame;
    if (!inv) return QString();
    if (!inv->enumeration) inv->enumeration.emplace();
    RegistryLoopCursors& c = *inv->enumeration;
    if (mode == 4) {
        if (first) c.subkeys = StartRegistryEnumeration(source, true);
        return NextRegistrySubkey(rt, c.subkeys);
    }
    if (first) c.values = StartRegistryEnumeration(source, false);
    return NextRegistryValue(rt, c.values);
}

}  // namespace brenko
