// A static check of a script before a migrated application is trusted: what
// the runtime would stumble over, found without running anything.
//
// It loads the script with the runtime's own loader (so that it refuses what
// the runtime refuses) and then looks at the line table:
//   - command ids that no command has (a plugin id is a warning, with the
//     reason, when no plugin of the user's registry loads here for it);
//   - jumps and calls to a label in plain text that no label line carries
//     (labels built from placeholders are not guessed at);
//   - condition blocks and loops not closed, or closed without a start;
//   - a return the run reaches from the first line by running on, where no
//     call stands to return to;
//   - script lines past the line limit, and a format version the loader refuses;
//   - in a listing, characters that Windows-1252 cannot hold (a warning: the
//     script file gets "?" for them).
#pragma once
#include <QString>
#include <vector>

namespace brenko {

struct Finding {
    int line = 0;            // in the file as given: a listing's line, or a line of the script's text
    bool error = true;       // false: a warning
    QString text;
};

struct CheckReport {
    std::vector<Finding> findings;   // in line order
    QString unreadable;              // not empty: the input is no script at all, and why
    bool hasErrors() const;
};

// Checks a script file, a packaged program (the script behind its trailer,
// lines counted from the script's start) or a listing (a name ending in .lst,
// or a text that begins with ";" or "."). prefix is a scratch directory that
// the loader may use as its drive C:.
//
// A macro file (an external-function file, macroFile) only ever runs from
// its labels, as routines of a calling script: jumps to labels it does not
// hold are warnings (the caller may hold them), lines before its first
// label are never run, and the macro table's entry limit counts.
CheckReport CheckFile(const QString& nativePath, const QString& prefix, bool macroFile = false);

}  // namespace brenko
