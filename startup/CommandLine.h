// The script's command line: options /G, /O, /M, /V ("/++" anywhere), the
// script name and its parameters.
//
// Linux paths begin with "/" too, so an option must begin a word (the start of
// the text or after a blank), and a word that holds a second "/" or names an
// existing file or directory is a path, never an option.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/Dialogs.h"

namespace brenko {

struct ScriptCommandLine {
    QString startLabel;      // /G
    int64_t startPos = 1;    // /O, 1-based
    bool startPosGiven = false;
    bool noHook = false;     // /M
    QString scriptName;      // ".QV3" appended when it has no known extension
    QString nameAsWritten;   // the same without that
    QString parameters;
    bool empty = false;      // nothing named a script
};

// Where options count: anywhere in the text (a script file), or only in front
// of the script name (a packaged program, whose parameters are its own).
enum class OptionScope { Anywhere, InFront };

// pathExists tells whether a word names an existing file or directory.
ScriptCommandLine ParseScriptCommandLine(const QString& text, const std::function<bool(const QString&)>& pathExists,
                                         OptionScope scope = OptionScope::Anywhere);

// Does the command line contain "/++" (any case)?
bool HasNoHookMarker(const QString& text);

// Our own options in front of the script name.
struct LaunchOptions {
    bool batch = false;
    bool trace = false;
    bool noPlans = false;        // --no-plans: every line runs as text
    bool help = false;
    bool version = false;
    std::vector<AnswerItem> answers;
    QString play;                // --play FILE: the scripted user's actions
    QString record;              // --record FILE: what the user does, as such actions
    QString scriptCommandLine;   // the rest, joined as one command line text
    QString error;               // non-empty: a usage error
};

LaunchOptions ParseLaunchOptions(const QStringList& args, bool ownOptions);
// Joins arguments into one command line text, quoting those with blanks.
QString JoinArguments(const QStringList& args);

}  // namespace brenko
