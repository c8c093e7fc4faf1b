// The reversible text scrambler of script lines (also used by the text
// command and the macro loader). It obscures; it protects nothing.
#pragma once
#include <QString>

namespace brenko {

enum class ScrambleDir { Scramble, Unscramble };
enum class ScrambleVariant { A, B };

inline constexpr QChar kMarkerA = u'@';
inline constexpr QChar kMarkerB = u'\u00B3';   // "³"

// Changes text in place. A scrambled line starts with its variant's marker;
// in marker-less mode no marker is written or expected.
void ScrambleText(QString& text, ScrambleDir dir, ScrambleVariant variant, const QString& key, bool markerless);

}  // namespace brenko
