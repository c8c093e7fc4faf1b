// Names that substitution resolves before ordinary variables, and the hooks
// through which other subsystems answer them.
//
// How to add a reader
// -------------------
// Every system name is listed once, at start, in the order in which
// substitution tries them (SpecialNames.cpp). A listed name without a reader
// yields the empty text (or, in the five reader groups, the name itself), so a
// name such as DATUM never falls through to a script variable even before its
// reader exists. A subsystem fills in its names by calling, once per process,
// from its register function (the one that adds its command rows, or a line
// in registerAllPlaceholderReaders in SpecialNames.cpp):
//
//     registerPlaceholder(u"DATUM", [](Runtime& rt, const PlaceholderCall& c, QString& v) {
//         v = ...;   // c.name, c.arg (upper case), c.argOrig (as written)
//     });
//
// Keys:
//   "NAME"        one exact name ("CLIPBOARD$", "STAPELGRÖßE")
//   "GROUP."      every name of the group: it begins with "GROUP." and the
//                 rest sorts no higher than "ÿ" ("DATEI.", "JOYSTICK.")
//   "LOW..HIGH"   every name between the two bounds in character-code order
//                 ("HEX1..HEX8")
//   ".NAME", "."  window and element values; tried before the fixed names,
//                 and a reader that leaves the value empty lets the fixed
//                 names, plugins and variables have their turn
// A key already listed keeps its place and gets the new reader; a new key
// is added after the listed ones of its kind. Within a kind an exact name
// beats a group, and groups are tried in their listed order.
//
// The reader receives the value in/out: empty for ordinary names, the name
// itself for the groups DATEI., DRUCKER., FEHLER., BILDSCHIRM. and SKRIPT.
// A reader that gives up (or throws) leaves it as it stood.
//
// Further hooks, one function each (set to replace, empty to remove):
//   setViewSelector       "ANZEIGE(NAME)." selects a view window for one
//                         placeholder; returns the action that restores the
//                         former current window
//   setPluginValues       asks the loaded plugins for a name; first non-empty wins
//   setObjectPropertyReader  reads a script-defined object property
//   setSpecialSetter      the special-assignment setter offered every SetVar.
//                         There is one: the special-assignment table, which
//                         owns the order of all special names; a subsystem
//                         with names of its own adds them to that table
#pragma once
#include <QString>
#include <QStringView>
#include <functional>

namespace brenko {

struct Runtime;

// One placeholder being resolved.
struct PlaceholderCall {
    QString name;      // NAME, upper case, "qV." and "ANZEIGE" prefixes removed
    QString full;      // the whole upper-cased name part, argument included
    QString arg;       // the argument in upper case (A)
    QString argOrig;   // the argument as written (Aorig)
    bool noUI = false; // no dialog may be shown
};

using PlaceholderReader = std::function<void(Runtime& rt, const PlaceholderCall& call, QString& value)>;

// Returns the reader the key had before (empty if none), so that a test can
// put it back.
PlaceholderReader registerPlaceholder(const QString& key, PlaceholderReader reader);

using ViewSelector = std::function<std::function<void()>(Runtime& rt, const QString& windowName)>;
using PluginValues = std::function<QString(Runtime& rt, const QString& name, const QString& argOrig, bool noUI)>;
using ObjectPropertyReader = std::function<bool(Runtime& rt, const QString& name, const QString& argOrig, QString& value)>;
// True when the name was handled (and so must not be stored). May fill
// rt.error.
using SpecialSetter = std::function<bool(Runtime& rt, const QString& name, const QString& value)>;

ViewSelector setViewSelector(ViewSelector fn);
PluginValues setPluginValues(PluginValues fn);
ObjectPropertyReader setObjectPropertyReader(ObjectPropertyReader fn);
SpecialSetter setSpecialSetter(SpecialSetter fn);

// For substitution and SetVar.
namespace names {

enum class Stage {
    ReaderGroup,   // DATEI., DRUCKER., FEHLER., BILDSCHIRM., SKRIPT.
    Window,        // names beginning with "."
    Fixed,         // the fixed names and functions
};

struct Entry {
    QString key;
    PlaceholderReader reader;
};

// The entry that decides NAME in that stage, or nullptr.
const Entry* find(Stage stage, QStringView name);
const ViewSelector& viewSelector();
const PluginValues& pluginValues();
const ObjectPropertyReader& objectPropertyReader();
const SpecialSetter& specialSetter();

}  // namespace names

}  // namespace brenko
