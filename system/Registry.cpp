/*
 * Connects script commands to the registry store, which is created on first use in the runtime's
 * prefix directory and closed by a cleanup at program end. The root comes from a four-character
 * abbreviation at the front of the key path or, failing that, from a one-letter code. One leading
 * backslash is taken off the key path before each store call. Reads, writes and deletes turn
 * values into text and back, and after each store call noteStoreFailure makes a failure of the
 * store the command's pending error. The enumeration functions move a cursor's index through the
 * subkeys or values and set it back to 0 at the end.
 */
#include "system/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "core/Runtime.h"
#include "platform/ErrorText.h"
#include "platform/Text.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// Each abbreviation includes its backslash, so "HLM\Software" selects LocalMachine while
// "HLMX\Software" keeps the whole path and falls back to the root code.
struct Abbreviation {
    const char16_t* text;
    RegRoot root;
};
constexpr Abbreviation kAbbreviations[] = {
    {u"HCU\\", RegRoot::CurrentUser},   {u"HLM\\", RegRoot::LocalMachine}, {u"HKU\\", RegRoot::Users},
    {u"HCC\\", RegRoot::CurrentConfig}, {u"HDD\\", RegRoot::DynData},      {u"HCR\\", RegRoot::ClassesRoot},
};

// The code is compared in upper case, so "u" also means CurrentUser; an empty or unknown code
// means ClassesRoot.
RegRoot rootOfCode(const QString& code) {
    const QString c = upper(code);
    if (c == u"U") return RegRoot::CurrentUser;
    if (c == u"M") return RegRoot::LocalMachine;
    if (c == u"S") return RegRoot::Users;
    if (c == u"C") return RegRoot::CurrentConfig;
    if (c == u"D") return RegRoot::DynData;
    return RegRoot::ClassesRoot;
}

void dropLeadingBackslash(QString& path) {
    if (path.startsWith(u'\\')) path.remove(0, 1);
}

// A failure of the store becomes the pending error of the command, so that
// the error report (and the script's error values) can name it.
void noteStoreFailure(Runtime& rt, const RegistryStore& store) {
    if (!store.failed()) return;
    // This replaces any pending error the command had set before.
    rt.error.number = 57;   // device I/O error
    rt.error.description = store.errorText();
    rt.error.source = QStringLiteral("Registry");
}

}  // namespace

RegistryState& registryState(Runtime& rt) {
    if (!rt.services.registry) {
        const QString file = QDir(rt.paths().prefix()).filePath(QStringLiteral("registry.sqlite"));
        rt.services.registry = std::make_shared<RegistryState>(file);
    }
    RegistryState& state = *rt.services.registry;
    // The flag is kept on the state, so the cleanup is added only once. The weak pointer lets the
    // cleanup do nothing once the state is gone instead of keeping it alive.
    if (!state.cleanupRegistered) {
        state.cleanupRegistered = true;
        // Closing checkpoints the write-ahead log into the database file.
        std::weak_ptr<RegistryState> weak = rt.services.registry;
        rt.addCleanup(kCleanFlush, [weak] {
            if (auto s = weak.lock()) s->store.close();
        });
    }
    return state;
}

RegistryStore& registryStore(Runtime& rt) { return registryState(rt).store; }

// The state and the file are tested without calling registryState, which would open and so create
// the database.
bool RegistryMayHoldKeys(Runtime& rt) {
    return rt.services.registry || QFileInfo::exists(QDir(rt.paths().prefix()).filePath(QStringLiteral("registry.sqlite")));
}

RegRoot ResolveRegistryRoot(const QString& rootCode, QString& keyPath) {
    if (keyPath.size() >= 4) {
        const QString head = upper(keyPath.left(4));
        for (const Abbreviation& a : kAbbreviations) {
            if (head == QStringView(a.text)) {
                keyPath.remove(0, 4);
                return a.root;
            }
        }
    }
    return rootOfCode(rootCode);
}

QString registryValueText(const RegValue& value) {
    switch (value.type) {
    case kRegDword: return NumberToText(double(value.number));
    case kRegBinary: return fromAnsi(value.bytes);
    default: return value.text;
    }
}

QString ReadRegistryValue(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName) {
    dropLeadingBackslash(keyPath);
    RegistryStore& store = registryStore(rt);
    const std::optional<RegValue> v = store.read(root, keyPath, valueName);
    noteStoreFailure(rt, store);
    if (!v) return QString();
    QString text = registryValueText(*v);
    // Only text types lose their double quotes; a DWORD's decimal text has none, and binary bytes
    // stay exactly as stored.
    if (v->type != kRegDword && v->type != kRegBinary) text.remove(u'"');
    return text;
}

void WriteRegistryValue(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName, const QString& data,
                        int type) {
    dropLeadingBackslash(keyPath);
    RegValue value;
    switch (type) {
    case kRegDword: {
        // Rounded half to even, as whole numbers are rounded everywhere else.
        // The unsigned half of the 32-bit range is taken as the same bits.
        const double n = std::nearbyint(Rechne(rt, data));
        // The negated comparison also refuses NaN, which fails both comparisons.
        if (!(n >= -2147483648.0 && n <= 4294967295.0)) {
            rt.error.number = 6;
            rt.error.description = classicErrorText(6);
            return;
        }
        // Both halves of the range give the same 32 bits: 4294967295 and -1 are stored as the same
        // DWORD, and so are 2147483648 and -2147483648.
        value = RegValue::dword(int32_t(uint32_t(int64_t(n))));
        break;
    }
    case kRegBinary: value = RegValue::binary(toAnsi(data)); break;
    case kRegExpandSz: value = RegValue::expandable(data); break;
    default: value = RegValue::string(data); break;
    }
    RegistryStore& store = registryStore(rt);
    store.write(root, keyPath, valueName, value);
    noteStoreFailure(rt, store);
}

void DeleteRegistryEntry(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName) {
    dropLeadingBackslash(keyPath);
    RegistryStore& store = registryStore(rt);
    if (!valueName.isEmpty()) {
        store.deleteValue(root, keyPath, valueName);
    } else {
        // "Software\App\" becomes "Software\App"; a path that is empty after this would name the
        // root itself, and nothing is deleted.
        if (keyPath.endsWith(u'\\')) keyPath.chop(1);
        if (keyPath.isEmpty()) return;
        store.deleteKey(root, keyPath);
    }
    noteStoreFailure(rt, store);
}

RegistryCursor StartRegistryEnumeration(const QString& path, bool withBackslash) {
    RegistryCursor c;
    c.path = path;
    if (withBackslash) c.path += u'\\';
    // With withBackslash a path without abbreviation, such as "U", becomes the code "U\", which
    // matches no one-letter code, so it is enumerated under ClassesRoot. "HLM\Soft" instead loses
    // its abbreviation and lies under LocalMachine.
    const QString code = c.path;
    c.root = ResolveRegistryRoot(code, c.path);
    return c;
}

QString NextRegistrySubkey(Runtime& rt, RegistryCursor& cursor) {
    QString path = cursor.path;
    dropLeadingBackslash(path);
    RegistryStore& store = registryStore(rt);
    // The store is asked for the entry at the cursor's index on every call; only the index is kept
    // between calls.
    const std::optional<QString> name = store.subkeyAt(cursor.root, path, cursor.index);
    noteStoreFailure(rt, store);
    if (!name) {
        cursor.index = 0;
        return QString();
    }
    ++cursor.index;
    // A name is cut at its first NUL character, and the same is done for value names below.
    const qsizetype zero = name->indexOf(QChar(0));
    return zero < 0 ? *name : name->left(zero);
}

QString NextRegistryValue(Runtime& rt, RegistryCursor& cursor) {
    QString path = cursor.path;
    dropLeadingBackslash(path);
    RegistryStore& store = registryStore(rt);
    const std::optional<RegEntry> entry = store.valueAt(cursor.root, path, cursor.index);
    noteStoreFailure(rt, store);
    if (!entry) {
        cursor.index = 0;
        cursor.data.clear();
        cursor.type = 0;
        return QString();
    }
    ++cursor.index;
    cursor.data = registryValueText(entry->value);
    cursor.type = entry->value.type;
    const qsizetype zero = entry->name.indexOf(QChar(0));
    const QString name = zero < 0 ? entry->name : entry->name.left(zero);
    return name.isEmpty() ? QStringLiteral("(Standard)") : name;
}

}  // namespace brenko
