/*
 * Holds the lookup tables for system names in three stages. Each stage pairs a hash index of exact
 * names with an ordered list of groups ("X.") and ranges ("LOW..HIGH"). The registry is built on
 * first use: its constructor lists every key in search order, then the subsystems' register calls
 * attach a reader to each key through registerPlaceholder, adding keys not yet listed. names::find
 * answers a lookup by the exact hash first, then by the first matching group or range of that
 * stage. Four further callbacks sit beside the tables; each setter swaps one in and returns the
 * previous one.
 */
#include "values/SpecialNames.h"

#include <utility>
#include <vector>

#include "values/NameIndex.h"

namespace brenko {

// Each subsystem that answers system names adds its register call here,
// like the command tables in core/Commands.cpp.
void registerCoreNames();
void registerTextFunctions();

static void registerAllPlaceholderReaders() {
    registerCoreNames();
    registerTextFunctions();
}

namespace {

using names::Entry;
using names::Stage;

enum class Kind { Exact, Group, Range };

struct Item {
    Entry entry;
    Kind kind = Kind::Exact;
    QString low, high;   // the bounds of a range
};

struct StageTable {
    std::vector<Item> items;
    NameIndex exact;
    // Groups and ranges, in listed order, with the first character of their
    // key: most names share none of them and skip the real comparison.
    std::vector<std::pair<QChar, int>> groups;
};

// The reader groups are read by the name itself; they are tried first.
const char16_t* const kReaderGroups[] = {u"DATEI.", u"DRUCKER.", u"FEHLER.", u"BILDSCHIRM.", u"SKRIPT."};

// The fixed names and functions, in the order substitution tries them.
const char16_t* const kFixedNames[] = {
    u"AKTIVESFENSTER", u"JOYSTICK.", u"GROSS", u"KLEIN", u"CRC", u"BASE64", u"AUSBASE64", u"LEN",
    u"HEX", u"HEX1..HEX8", u"OCT", u"OCT1..OCT8", u"BIN", u"BIN1..BIN8", u"TICKS", u"LINKS",
    u"RECHTS", u"MITTE", u"ASCII", u"ASCII-UNICODE", u"UNICODE-ASCII", u"ZEICHENKETTE", u"RECHNE",
    u"PFAD", u"AKTPFAD", u"SPEZIALVERZEICHNIS", u"DATUM", u"ZEIT", u"ADDIEREDATUM", u"ANTWORT",
    u"ANTWORTTEXT", u"FARBWAHL", u"FARBEN", u"LFDZEIT", u"VERZEICHNISWAHL", u"WINDIR", u"WINSYSDIR",
    u"WINVERSION", u"WINNT", u"CMDLINE", u"CMDPARA", u"AKTFENSTER", u"AKTFENSTERNUMMER", u"PI",
    u"GRADINRAD", u"CLIPBOARDNICHTLEER", u"CLIPBOARD", u"CLIPBOARD$", u"MULTIMEDIA",
    u"MULTIMEDIAFEHLER", u"OLEOBJEKT.", u"IMEDITOR", u"APPVERSION", u"APPVERSIONL", u"APPPFAD",
    u"EDITOR.", u"EXEDATEINAME", u"HILFEDATEINAME", u"SCHONDA", u"STAPELGRÖßE", u"AUFRUFZEILE",
    u"STAPELGRÖßEIR", u"TEMPPFAD", u"TEMPDATEI", u"FENSTER.", u"FENSTERDA", u"FENSTERTITEL",
    u"PROGRAMMFÜR", u"DDE", u"DDENAME", u"POPUPMENÜ", u"ANZAHLSCHRIFTEN", u"SCHRIFT", u"DISK.",
    u"DISKNAME", u"DISKTYP", u"DISKGRÖßE", u"DISKFREI", u"DISKSERIENNUMMER", u"ANZAHLDATEIEN",
    u"DATEIEN", u"REGSCHLÜSSEL", u"REGWERT", u"REGWERTINHALT", u"REGWERTTYP", u"PLUGININSTALLIERT",
    u"ADMINISTRATORRECHTE", u"SOUND.", u"VIDEO.",
};

struct Registry {
    StageTable stages[3];
    ViewSelector viewSelector;
    PluginValues pluginValues;
    ObjectPropertyReader objectPropertyReader;
    SpecialSetter specialSetter;
    bool readersLoaded = false;

    Registry() {
        // Listing order decides which group or range find tries first within a stage. The lone "."
        // becomes a group, so the window stage takes any name that begins with a dot.
        for (const char16_t* k : kReaderGroups) add(Stage::ReaderGroup, QString::fromUtf16(k));
        add(Stage::Window, QStringLiteral("."));
        for (const char16_t* k : kFixedNames) add(Stage::Fixed, QString::fromUtf16(k));
    }

    StageTable& table(Stage s) { return stages[int(s)]; }

    Item& add(Stage stage, const QString& key) {
        StageTable& t = table(stage);
        Item it;
        it.entry.key = key;
        const qsizetype dots = key.indexOf(u"..");
        // A ".." after the first character with text behind it makes a range: "HEX1..HEX8" gives
        // low "HEX1" and high "HEX8". A trailing dot alone makes a group.
        if (dots > 0 && dots + 2 < key.size()) {
            it.kind = Kind::Range;
            it.low = key.left(dots);
            it.high = key.mid(dots + 2);
        } else if (key.endsWith(u'.')) {
            it.kind = Kind::Group;
        }
        const int index = int(t.items.size());
        // emplace keeps an existing entry, so for a repeated exact key find returns the first
        // item, while the new item is still appended.
        if (it.kind == Kind::Exact) t.exact.emplace(key, index);
        else t.groups.emplace_back(key.isEmpty() ? QChar() : key.front(), index);
        t.items.push_back(std::move(it));
        // The reference stays valid only until the next add grows items.
        return t.items.back();
    }

    // Compares whole keys, range and group keys included, across all three stages in stage order;
    // stageOut is written only on a hit.
    Item* findKey(const QString& key, Stage* stageOut) {
        for (int s = 0; s < 3; ++s) {
            for (Item& it : stages[s].items) {
                if (it.entry.key == key) {
                    *stageOut = Stage(s);
                    return &it;
                }
            }
        }
        return nullptr;
    }
};

Registry& registry() {
    static Registry r;
    if (!r.readersLoaded) {
        // The flag is set before the register calls, because they call registerPlaceholder and so
        // registry() again; those nested calls then return the same registry instead of loading a
        // second time.
        r.readersLoaded = true;
        registerAllPlaceholderReaders();
    }
    return r;
}

// A group "X." holds every name from "X." to "X.ÿ" in character-code order.
bool inGroup(QStringView name, const QString& prefix) {
    if (!name.startsWith(prefix)) return false;
    const qsizetype n = prefix.size();
    if (name.size() == n) return true;
    const char16_t next = name[n].unicode();
    // For "DATEI.": "DATEI.NAME" belongs because 'N' is below 0xFF; "DATEI.ÿ" belongs only as the
    // whole name; a next character above 0xFF does not belong.
    if (next < 0xFF) return true;
    return next == 0xFF && name.size() == n + 1;
}

bool matches(const Item& it, QStringView name) {
    switch (it.kind) {
    case Kind::Exact: return it.entry.key == name;
    case Kind::Group: return inGroup(name, it.entry.key);
    // This is a plain code-order comparison, not a numeric one: "HEX5" and "HEX10" both fall in
    // HEX1..HEX8, while "HEX" and "HEX9" do not.
    case Kind::Range: return name.compare(it.low) >= 0 && name.compare(it.high) <= 0;
    }
    return false;
}

}  // namespace

PlaceholderReader registerPlaceholder(const QString& key, PlaceholderReader reader) {
    Registry& r = registry();
    Stage stage = Stage::Fixed;
    Item* it = r.findKey(key, &stage);
    // A new key that begins with a dot goes to the window stage, and any other key to the fixed
    // stage. The returned reader is empty when the entry had none.
    if (!it) it = &r.add(key.startsWith(u'.') ? Stage::Window : Stage::Fixed, key);
    PlaceholderReader old = std::move(it->entry.reader);
    it->entry.reader = std::move(reader);
    return old;
}

ViewSelector setViewSelector(ViewSelector fn) { return std::exchange(registry().viewSelector, std::move(fn)); }
PluginValues setPluginValues(PluginValues fn) { return std::exchange(registry().pluginValues, std::move(fn)); }
ObjectPropertyReader setObjectPropertyReader(ObjectPropertyReader fn) {
    return std::exchange(registry().objectPropertyReader, std::move(fn));
}
SpecialSetter setSpecialSetter(SpecialSetter fn) { return std::exchange(registry().specialSetter, std::move(fn)); }

namespace names {

const Entry* find(Stage stage, QStringView name) {
    StageTable& t = registry().table(stage);
    if (!t.exact.empty()) {
        auto hit = t.exact.find(name);
        if (hit != t.exact.end()) return &t.items[size_t(hit->second)].entry;
    }
    // The exact index is tried even for an empty name; only the groups need a first character.
    if (name.isEmpty()) return nullptr;
    const QChar first = name.front();
    // The first group or range that matches wins.
    for (const auto& [c, i] : t.groups)
        if (c == first && matches(t.items[size_t(i)], name)) return &t.items[size_t(i)].entry;
    return nullptr;
}

const ViewSelector& viewSelector() { return registry().viewSelector; }
const PluginValues& pluginValues() { return registry().pluginValues; }
const ObjectPropertyReader& objectPropertyReader() { return registry().objectPropertyReader; }
const SpecialSetter& specialSetter() { return registry().specialSetter; }

}  // namespace names

}  // namespace brenko
