// The system names of one runtime: the readers substitution asks before
// ordinary variables, and the setters that turn an assignment into an action.
// Both are ordered tables owned by the run context (Runtime::names); each
// subsystem adds its rows when it is installed, as it adds command rows.
//
// Reading
// -------
// Every system name is listed once, at start, in the order in which
// substitution tries them (SpecialNames.cpp). A listed name without a reader
// yields the empty text (or, in the five reader groups, the name itself), so
// a name such as DATUM never falls through to a script variable even before
// its reader exists. A subsystem fills in its names with
//
//     rt.names.addReader(u"DATUM", [](Runtime& rt, const PlaceholderCall& c, QString& v) {
//         v = ...;   // c.name, c.arg (upper case), c.argOrig (as written)
//     });
//
// The reader receives the value in/out: empty for ordinary names, the name
// itself for the groups DATEI., DRUCKER., FEHLER., BILDSCHIRM. and SKRIPT.
// A reader that gives up (or throws) leaves it as it stood. Within a stage an
// exact name beats a group, and groups are tried in their listed order.
//
// Assigning
// ---------
// Every ordinary store (SetVar) first offers the name to assign(). The name
// is prepared (split at its first blank into name and argument, "QV."
// removed, "ANZEIGE." folded to ".", "ANZEIGE(W)." selecting window W and
// folded likewise), then compared with the setter rows in their order: the
// first row that matches performs its action and the name is not stored.
// The names the setters answer are listed at start in the order they are
// compared. A listed row whose action is not there yet (its subsystem is
// not built, or not installed) takes the name and does nothing: such a name
// is never stored as a variable. Names no row takes go to the plugins, then
// to the script's object properties (core/ObjectProperty.h).
//
//     rt.names.addSetter(u"FEHLER.BEHANDELN", [](Runtime& rt, const AssignCall& c, const QString& value) {...});
//
// Keys, on both sides:
//   "NAME"        one exact name ("CLIPBOARD$", "STAPELGRÖßE")
//   "GROUP."      every name of the group: it begins with "GROUP." and the
//                 rest sorts no higher than "ÿ" ("DATEI.", "JOYSTICK.")
//   "LOW..HIGH"   every name between the two bounds in character-code order
//                 ("HEX1..HEX8", ".A...ÿ")
//   ".NAME", "."  window and element values; read before the fixed names,
//                 and a reader that leaves the value empty lets the fixed
//                 names, plugins and variables have their turn
// A key already listed keeps its place and gets the new function; a new key
// is added after the listed ones.
#pragma once
#include <QString>
#include <QStringView>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

#include "values/NameIndex.h"

namespace brenko {

struct Runtime;

// One placeholder being resolved.
struct PlaceholderCall {
    QString name;      // NAME, upper case, "qV." and "ANZEIGE" prefixes removed
    QString full;      // the whole upper-cased name part, argument included
    QString arg;       // the argument in upper case (A)
    QString argOrig;   // the argument as written (Aorig)
    bool noUI = false; // no dialog may be shown
    bool formatted = false;   // a format suffix follows ("§PICTURE")
};

// One special assignment.
struct AssignCall {
    QString name;   // the name proper after the preparation steps
    QString arg;    // the argument after the first blank, trimmed
    QString full;   // the name as SetVar passed it
};

using PlaceholderReader = std::function<void(Runtime& rt, const PlaceholderCall& call, QString& value)>;
// May fill rt.error; the name counts as handled either way.
using SpecialSetter = std::function<void(Runtime& rt, const AssignCall& call, const QString& value)>;

// "ANZEIGE(NAME)." selects a view window; returns the action that restores
// the former current window (reading restores it, assigning keeps the choice).
using ViewSelector = std::function<std::function<void()>(Runtime& rt, const QString& windowName)>;
// The loaded plugins asked for a name; the first non-empty answer wins.
using PluginValues = std::function<QString(Runtime& rt, const QString& name, const QString& argOrig, bool noUI)>;
// A script-defined object property read; true when the name was one.
using ObjectPropertyReader = std::function<bool(Runtime& rt, const QString& name, const QString& argOrig, QString& value)>;
// "%NAME%": the value of the environment variable NAME (any case), or what
// stands in for it.
using EnvironmentValues = std::function<QString(Runtime& rt, const QString& name)>;
// Assignment to a name no setter row answers: plugins, then object
// properties. True when handled.
using AssignFallback = std::function<bool(Runtime& rt, const QString& name, const QString& value)>;

class NameTables {
public:
    enum class Stage {
        ReaderGroup,   // DATEI., DRUCKER., FEHLER., BILDSCHIRM., SKRIPT.
        Window,        // names beginning with "."
        Fixed,         // the fixed names and functions
    };

    struct Entry {
        QString key;
        PlaceholderReader reader;
    };

    NameTables();

    void addReader(const QString& key, PlaceholderReader reader);
    // The entry that decides NAME in that stage, or nullptr.
    const Entry* find(Stage stage, QStringView name) const;

    void addSetter(const QString& key, SpecialSetter setter);
    // The special assignment: true when a setter (or a fallback) handled the
    // name, which is then not stored.
    bool assign(Runtime& rt, const QString& name, const QString& value) const;

    // True when an assignment to this upper-cased name would simply be
    // stored: no setter row, plugin or object property can take it.
    bool storesPlainly(const Runtime& rt, QStringView upperName) const;
    // Its two halves: whether a setter row may take the name (fixed while
    // the generation is), and whether plugins or object properties take
    // no name now.
    bool mayTakeName(QStringView upperName) const { return !upperName.isEmpty() && mayBeSetter(upperName); }
    bool storesPlainlyAnyName(const Runtime& rt) const;
    // Grows with every reader or setter row added: what a line plan
    // resolved from these tables holds while it is unchanged.
    uint64_t generation() const { return generation_; }
    const uint64_t& generationCounter() const { return generation_; }

    ViewSelector viewSelector;
    PluginValues pluginValues;
    ObjectPropertyReader objectPropertyReader;
    AssignFallback pluginAssign;
    // Asked only while the script has object properties (RunState).
    AssignFallback objectPropertyWriter;
    EnvironmentValues environment;
    // While set, every reader and setter added goes through it (start-up
    // wraps the rows of the window layers with what they need first).
    std::function<PlaceholderReader(const QString& key, PlaceholderReader)> wrapReader;
    std::function<SpecialSetter(const QString& key, SpecialSetter)> wrapSetter;
    // The reader or setter row of exactly this key, empty when none.
    PlaceholderReader readerOf(const QString& key) const;
    SpecialSetter setterOf(const QString& key) const;

private:
    enum class Kind { Exact, Group, Range };

    struct Key {
        QString text;
        Kind kind = Kind::Exact;
        QString low, high;   // the bounds of a range
    };

    // Keys in listed order, an index of the exact ones and, for groups and
    // ranges, their first character: most names share none and skip the
    // real comparison.
    struct KeyTable {
        std::vector<Key> keys;
        NameIndex exact;
        std::vector<std::pair<QChar, int>> groups;

        int add(const QString& key);
        int indexOf(const QString& key) const;
        // The first matching key in listed order (exact names and groups
        // alike), or -1.
        int firstMatch(QStringView name) const;
        // An exact key first, else the first matching group.
        int exactThenGroup(QStringView name) const;
    };

    static bool matches(const Key& k, QStringView name);
    // Notes a setter key (or a prefix that comes off) for mayBeSetter.
    void noteSetterStart(QStringView key);
    // False when no setter row can answer the name: most stores are plain
    // variables and leave after this one test of their first two characters.
    bool mayBeSetter(QStringView name) const;

    struct ReaderStage {
        KeyTable keys;
        std::vector<Entry> entries;   // parallel to keys
    };
    ReaderStage readers_[3];
    KeyTable setterKeys_;
    // The first two characters of the setter keys and prefixes (255 for
    // any beyond Latin-1); first characters after which any second one may
    // follow (ranges).
    std::bitset<256 * 256> setterPairs_;
    std::bitset<256> setterAnySecond_;
    uint64_t generation_ = 0;
    std::vector<SpecialSetter> setters_;   // parallel to setterKeys_; empty: handled, no action yet
};

// The view-window prefixes of a name, for reading and assigning alike:
// "ANZEIGE.REST" becomes ".REST"; "ANZEIGE(W).REST" becomes ".REST" and
// returns true with W (trimmed) in window. name is changed in place.
bool FoldViewPrefix(QStringView& name, QString& window);

// The readers and setters of the values and the interpreter core (the other
// subsystems add theirs when they are installed).
void registerKernelNames(NameTables& names);

}  // namespace brenko
