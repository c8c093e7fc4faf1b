// Substitution of [NAME] placeholders in argument texts.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// Replaces the placeholders of text in place. Reports nothing; a failing
// placeholder never stops the run.
void DoSubst(Runtime& rt, QString& text, bool noUI = false);

}  // namespace brenko
