// Substitution of [NAME ARGUMENT§FORMAT] placeholders in argument texts.
//
// Before any placeholder: "^M" becomes CR LF, "^T" a tab, "^E" the escape
// character (upper case only, and only in the text as given). Placeholders
// are resolved innermost first (every "]" closes the nearest "[" before it),
// and an inserted value is scanned again unless it is raw: the name ends in
// "$", the character before "]" is "$", or the raw switch of command 25 is on.
// A "]" with no "[" before it ends the run; the rest stays as it is.
//
// A name is resolved in this order (core/SpecialNames.h holds the tables
// and hooks): the reader groups DATEI. DRUCKER. FEHLER. BILDSCHIRM. SKRIPT.
// (an unknown name yields itself), window and element values (".NAME",
// "ANZEIGE.NAME", "ANZEIGE(WINDOW).NAME"), the fixed names and functions,
// then plugins, "%ENV%" environment variables, script-defined object
// properties and finally the script variable named by the whole upper-cased
// text before "§". "§PICTURE" formats the value as a number, "§§PICTURE"
// as text.
//
// Readers may run script code, so a run can nest inside itself; each run has
// its own scan state, and where the stack has no room left for another
// nested run (platform/StackRoom.h) a placeholder yields the empty text, as a
// failing reader does. Nested brackets need no recursion: every "]" closes
// the nearest "[" before it, in one loop. A run stops after kMaxReplacements replacements (or
// when rescanning has moved too much text) and keeps the text reached, so a
// variable that holds its own placeholder cannot hang the runtime. A text
// that would grow past the ceiling of values/Limits.h throws TextTooLong
// instead: that is the command's failure, reported by the executor.
#pragma once
#include <QString>

#include "values/Arguments.h"

namespace brenko {

struct Runtime;

inline constexpr int kMaxReplacements = 4096;

// Replaces the placeholders of text in place. Reports nothing; a failing
// placeholder never stops the run. noUI: no dialog may be shown and error
// reports are suppressed while the run lasts.
void DoSubst(Runtime& rt, QString& text, bool noUI = false);

// The value of one placeholder's content (the text between "[" and "]"),
// formatted. rawName tells whether the name ends in "$".
QString ResolvePlaceholder(Runtime& rt, const QString& content, bool noUI, bool* rawName = nullptr);

// For line plans: true when the placeholder content (the text between "["
// and "]") is read from the script variable FULL and from nothing else, as
// long as no plugin answers names and the script has no object properties
// (PlainVariablesNow). full receives that variable's name.
bool IsPlainVariable(const Runtime& rt, const QString& content, QString& full);
bool PlainVariablesNow(const Runtime& rt);

// The environment variable of that name: an exact (upper-case) name wins,
// else any spelling of it; empty when there is none.
QString EnvironmentVariable(const QString& name);

// The value of the first option with that letter, substituted unless raw.
// found, when given, tells whether the letter occurs at all.
QString GetSingleOption(Runtime& rt, const QString& text, QChar letter, bool raw = false, bool* found = nullptr);
// Whether the letter occurs; its value is substituted and discarded, so a
// placeholder with a side effect in it still acts.
bool SingleOptionPresent(Runtime& rt, const QString& text, QChar letter);

}  // namespace brenko
