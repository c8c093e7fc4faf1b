// Temporary files of a run: resources extracted from the script and the
// names handed out by MakeTempFileName. All of them live in one private
// directory (mode 0700) under C:\TEMP, created on first use and removed at
// program end.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// Native path of the run's private directory; empty when it cannot be made.
QString PrivateTempDir(Runtime& rt);

// A fresh file, created exclusively (so nobody else can own the name), in the
// private directory; the extension must be 1..16 letters or digits, anything
// else gives the plain temporary name "TMPxxxx.tmp". Returns the Windows form
// of its path, or empty on failure (errnoOut set).
QString MakeTempFileName(Runtime& rt, const QString& extension, int* errnoOut = nullptr);

// The extracted path of an embedded resource of that name (case-insensitive),
// else the name unchanged.
QString ResourcePath(const Runtime& rt, const QString& name);

void RemoveExtractedResources(Runtime& rt);

// True for 1..16 ASCII letters or digits.
bool ValidExtension(const QString& ext);

}  // namespace brenko
