/*
 * Keeps the lookup tables for system names: readers that substitution calls, in stages tried in
 * order, and setters that an assignment calls. A key is an exact name, a group ending in "." or a
 * range "LOW..HIGH". The constructor lists the known keys up front, in trial order, so later
 * registrations fill in rows that already hold their place. A bitset of first-two-character pairs
 * lets assign turn away most plain names cheaply.
 */
#include "core/SpecialNames.h"

#include <algorithm>
#include <utility>

#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/TextFunctions.h"

namespace brenko {

namespace {

using Stage = NameTables::Stage;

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

// The names an assignment acts on, in the order they are compared.
const char16_t* const kSetterNames[] = {
    // system, clipboard and messages
    u"EXTERNEMELDUNG", u"HILFEDATEINAME", u"CLIPBOARD", u"DDE", u"DDENAME", u"PFAD", u"AKTPFAD", u"DATUM",
    u"DATE", u"ZEIT", u"TIME", u"ANTWORT", u"SENDETASTEN", u"SENDETASTENCODE", u"BILDSPEICHERN",
    u"WINMESSAGE", u"SHELLCOPY", u"SHELLDELETE", u"WINDOWSABOUT", u"NUMMERWÄHLEN", u"MULTIMEDIA",
    u"OLEOBJEKT", u"OLEOBJEKT.",
    // multimedia positions and volumes
    u"VIDEO.POSITION", u"VIDEO.LAUTSTÄRKE", u"SOUND.POSITION", u"SOUND.LAUTSTÄRKE",
    // other programs' windows
    u"FENSTER.",
    // view windows and their elements
    u"AKTIVESFENSTER", u".ID", u".ANIMIEREN", u".INTASKLEISTE", u".MINDESTBREITE", u".MAXIMALBREITE",
    u".MINDESTHÖHE", u".MAXIMALHÖHE", u".BLINKEN", u".STATUS",
    u".ELEMENT...ELEMENT.\u00ff", u".TITEL", u".A...\u00ff",
    // screen, printer and errors
    u"BILDSCHIRM.MAUSX", u"BILDSCHIRM.MAUSY", u"BILDSCHIRM.MAUSXP", u"BILDSCHIRM.MAUSYP",
    u"BILDSCHIRM.MAUSKNOPF", u"DRUCKER.", u"FEHLER.BEHANDELN",
};

// A group "X." holds every name from "X." to "X.ÿ" in character-code order.
bool inGroup(QStringView name, const QString& prefix) {
    if (!name.startsWith(prefix)) return false;
    const qsizetype n = prefix.size();
    if (name.size() == n) return true;
    const char16_t next = name[n].unicode();
    // With prefix "FENSTER.", both "FENSTER." and "FENSTER.TITEL" match, and "FENSTER.ÿ" matches
    // only as the whole name; a following character above 0xFF never matches.
    if (next < 0xFF) return true;
    return next == 0xFF && name.size() == n + 1;
}

}  // namespace

// "ANZEIGE.X" becomes ".X" with no window and returns false. "ANZEIGE(Main).X" sets window to
// "Main", leaves ".X" and returns true. Any other name, or a "(" with no ")." after it, is left
// unchanged.
bool FoldViewPrefix(QStringView& name, QString& window) {
    if (!name.startsWith(u"ANZEIGE")) return false;
    if (name.startsWith(u"ANZEIGE.")) {
        name = name.mid(7);
        return false;
    }
    if (!name.startsWith(u"ANZEIGE(")) return false;
    const qsizetype close = name.indexOf(u").", 8);
    if (close < 0) return false;
    window = TrimBlanks(name.mid(8, close - 8).toString());
    name = name.mid(close + 1);
    return true;
}

// A key with text on both sides of ".." is a range. ".ELEMENT...ELEMENT.ÿ" splits at the first
// "..", giving low ".ELEMENT" and high ".ELEMENT.ÿ". Only exact keys go into the map; groups and
// ranges are listed with their first character, in the order they were added.
int NameTables::KeyTable::add(const QString& text) {
    Key k;
    k.text = text;
    const qsizetype dots = text.indexOf(u"..");
    if (dots > 0 && dots + 2 < text.size()) {
        k.kind = Kind::Range;
        k.low = text.left(dots);
        k.high = text.mid(dots + 2);
    } else if (text.endsWith(u'.')) {
        k.kind = Kind::Group;
    }
    const int index = int(keys.size());
    if (k.kind == Kind::Exact) exact.emplace(text, index);
    else groups.emplace_back(text.isEmpty() ? QChar() : text.front(), index);
    keys.push_back(std::move(k));
    return index;
}

int NameTables::KeyTable::indexOf(const QString& text) const {
    // A key's kind follows from its text, and the index keeps the first of
    // equal exact keys: every start adds a thousand names, each looked for first.
    if (const auto hit = exact.find(text); hit != exact.end()) return hit->second;
    for (const auto& [c, i] : groups)
        if (keys[size_t(i)].text == text) return i;
    return -1;
}

// A range includes both ends and compares by character code, so "HEX1..HEX8" takes "HEX5" and also
// "HEX12", but not "HEX9".
bool NameTables::matches(const Key& k, QStringView name) {
    switch (k.kind) {
    case Kind::Exact: return k.text == name;
    case Kind::Group: return inGroup(name, k.text);
    case Kind::Range: return name.compare(k.low) >= 0 && name.compare(k.high) <= 0;
    }
    return false;
}

// An exact key beats every group and range, and among those the first added wins. Only list
// entries that share the name's first character are tried, so a range only matches names that
// begin like its low end.
int NameTables::KeyTable::exactThenGroup(QStringView name) const {
    if (!exact.empty()) {
        auto hit = exact.find(name);
        if (hit != exact.end()) return hit->second;
    }
    if (name.isEmpty()) return -1;
    const QChar first = name.front();
    for (const auto& [c, i] : groups)
        if (c == first && matches(keys[size_t(i)], name)) return i;
    return -1;
}

// Returns the earliest-listed key that matches: an exact hit only sets a bound, and a group or
// range added before it still wins.
int NameTables::KeyTable::firstMatch(QStringView name) const {
    int best = -1;
    if (!exact.empty()) {
        auto hit = exact.find(name);
        if (hit != exact.end()) best = hit->second;
    }
    if (name.isEmpty()) return best;
    const QChar first = name.front();
    for (const auto& [c, i] : groups) {
        if (best >= 0 && i > best) break;   // groups are in listed order
        if (c == first && matches(keys[size_t(i)], name)) return i;
    }
    return best;
}

namespace {
// Characters above 255 share slot 255, which can only make mayBeSetter answer yes more often.
size_t latin1(QChar c) { return std::min<size_t>(c.unicode(), 255); }
}  // namespace

// Marks first*256+second, with second 0 for a one-character key. A range marks every first
// character from its low end's to its high end's with any second one. For ".A...ÿ" both ends start
// with ".", so every name that starts with "." passes.
void NameTables::noteSetterStart(QStringView key) {
    if (key.isEmpty()) return;
    const qsizetype dots = key.indexOf(u"..");
    // A range may end in another first character; any second one may follow.
    if (dots > 0 && dots + 2 < key.size()) {
        for (size_t c = latin1(key.front()); c <= latin1(key[dots + 2]); ++c) setterAnySecond_.set(c);
        return;
    }
    const size_t second = key.size() > 1 ? latin1(key[1]) : 0;
    setterPairs_.set(latin1(key.front()) * 256 + second);
}

// Callers rule out an empty name first. A false answer means that no noted key starts with the
// name's first two characters.
bool NameTables::mayBeSetter(QStringView name) const {
    const size_t first = latin1(name.front());
    if (setterAnySecond_.test(first)) return true;
    return setterPairs_.test(first * 256 + (name.size() > 1 ? latin1(name[1]) : 0));
}

// QV. and ANZEIGE are noted because assign strips them only after the bitset check, so names that
// carry them must pass it.
NameTables::NameTables() {
    // The prefixes the preparation takes off.
    noteSetterStart(u"QV.");
    noteSetterStart(u"ANZEIGE");
    auto list = [this](Stage stage, const QString& key) {
        ReaderStage& st = readers_[int(stage)];
        st.keys.add(key);
        st.entries.push_back(Entry{key, {}});
    };
    for (const char16_t* k : kReaderGroups) list(Stage::ReaderGroup, QString::fromUtf16(k));
    // The single "." group takes every name that starts with "." (up to ".ÿ").
    list(Stage::Window, QStringLiteral("."));
    for (const char16_t* k : kFixedNames) list(Stage::Fixed, QString::fromUtf16(k));
    // Each setter key starts with an empty setter, and assign accepts such a name even before one
    // is installed.
    for (const char16_t* k : kSetterNames) {
        setterKeys_.add(QString::fromUtf16(k));
        noteSetterStart(k);
        setters_.emplace_back();
    }
}

// A key listed in any stage gets its reader in place and keeps its stage and position. A new key
// is appended to the Window stage if it starts with "." and to Fixed otherwise.
void NameTables::addReader(const QString& key, PlaceholderReader reader) {
    ++generation_;
    if (wrapReader) reader = wrapReader(key, std::move(reader));
    for (ReaderStage& st : readers_) {
        const int i = st.keys.indexOf(key);
        if (i >= 0) {
            st.entries[size_t(i)].reader = std::move(reader);
            return;
        }
    }
    ReaderStage& st = readers_[int(key.startsWith(u'.') ? Stage::Window : Stage::Fixed)];
    st.keys.add(key);
    st.entries.push_back(Entry{key, std::move(reader)});
}

// The stages are searched by key text, so an unknown key and a listed row that is still unfilled
// both give an empty reader.
PlaceholderReader NameTables::readerOf(const QString& key) const {
    for (const ReaderStage& st : readers_) {
        const int i = st.keys.indexOf(key);
        if (i >= 0) return st.entries[size_t(i)].reader;
    }
    return {};
}

SpecialSetter NameTables::setterOf(const QString& key) const {
    const int i = setterKeys_.indexOf(key);
    return i < 0 ? SpecialSetter() : setters_[size_t(i)];
}

const NameTables::Entry* NameTables::find(Stage stage, QStringView name) const {
    const ReaderStage& st = readers_[int(stage)];
    const int i = st.keys.exactThenGroup(name);
    return i < 0 ? nullptr : &st.entries[size_t(i)];
}

// Replaces the setter of a known key; a new key gets a row at the end, which comes last in
// firstMatch order.
void NameTables::addSetter(const QString& key, SpecialSetter setter) {
    ++generation_;
    if (wrapSetter) setter = wrapSetter(key, std::move(setter));
    noteSetterStart(key);
    int i = setterKeys_.indexOf(key);
    if (i < 0) {
        i = setterKeys_.add(key);
        setters_.emplace_back();
    }
    setters_[size_t(i)] = std::move(setter);
}

// Either a plugin assignment or an active object-property writer may claim any name.
bool NameTables::storesPlainlyAnyName(const Runtime& rt) const {
    return !pluginAssign && !(objectPropertyWriter && rt.run.objectProperties);
}

bool NameTables::storesPlainly(const Runtime& rt, QStringView name) const {
    if (name.isEmpty()) return true;
    if (!storesPlainlyAnyName(rt)) return false;
    return !mayBeSetter(name);
}

// True when a setter row, the plugin or the object-property writer took the name; false when none
// did.
bool NameTables::assign(Runtime& rt, const QString& fullName, const QString& value) const {
    // Most stores are plain variables: the preparation works on views and
    // builds texts only for a name that a setter answers.
    if (fullName.isEmpty()) return false;
    const bool properties = objectPropertyWriter && rt.run.objectProperties;
    if (!pluginAssign && !properties && !mayBeSetter(fullName)) return false;
    QStringView name = fullName;
    QStringView arg;
    // Text after the first blank is the argument: "FENSTER.TITEL abc" gives the name
    // "FENSTER.TITEL" and the argument "abc".
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0) {
        arg = name.mid(blank + 1).trimmed();
        name = name.left(blank);
    }
    // QV. comes off before the view prefix, so "QV.ANZEIGE(Main).TITEL" selects Main and looks up
    // ".TITEL".
    if (name.startsWith(u"QV.")) name = name.mid(3);
    // The selection stays after the assignment.
    if (QString window; FoldViewPrefix(name, window) && viewSelector) viewSelector(rt, window);
    const int row = setterKeys_.firstMatch(name);
    if (row >= 0) {
        // A row whose step is not built yet takes the name all the same.
        if (const SpecialSetter& setter = setters_[size_t(row)])
            setter(rt, AssignCall{name.toString(), arg.toString(), fullName}, value);
        return true;
    }
    // The plugin and the property writer get the full text, argument included.
    if (pluginAssign && pluginAssign(rt, fullName, value)) return true;
    return properties && objectPropertyWriter(rt, fullName, value);
}

void registerCoreNames(NameTables& names);        // core/CoreNames.cpp
void registerObjectProperties(NameTables& names); // core/ObjectProperty.cpp
void registerClockNames(NameTables& names);       // ClockNames.cpp

// The text functions of values/TextFunctions.h, one reader for them all.
void registerTextFunctions(NameTables& names) {
    for (const char16_t* key : kTextFunctionKeys) {
        // When CallTextFunction returns no value, v is left as it was.
        names.addReader(QString::fromUtf16(key), [](Runtime& rt, const PlaceholderCall& c, QString& v) {
            if (auto r = CallTextFunction(rt, c.name, c.arg, c.argOrig)) v = std::move(*r);
        });
    }
}

void registerKernelNames(NameTables& names) {
    registerCoreNames(names);
    registerObjectProperties(names);
    registerClockNames(names);
    registerTextFunctions(names);
}

}  // namespace brenko
