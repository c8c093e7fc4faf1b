// The dialog commands: file chooser (24), group chooser (42), font chooser
// (49) and the names "FARBWAHL" and "VERZEICHNISWAHL". Each dialog goes
// through the dialog service; these handlers only prepare the request and
// take the answer apart.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// The type list of the file chooser from option E: entries separated by
// "\", each "description=pattern" or a pattern that describes itself, both
// trimmed, as "description|pattern|" one after the other. Empty entries are
// left out; nothing at all gives "Alle Dateien|*.*".
QString BuildFileFilter(const QString& list);

// The program groups offered by the group chooser: the folders in the start
// menu's program folder, no dot names, sorted without regard to case.
QStringList ProgramGroups(Runtime& rt);

void registerDialogCommands(Runtime& rt);

}  // namespace brenko
