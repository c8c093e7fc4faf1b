// The icon of a program or file, 32 by 32 pixels: a Windows program's own
// first icon (read from its resources by our own code), else the icon of
// the desktop entry that runs it, else the icon of its file type.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace brenko {

inline constexpr int kProgramIconSize = 32;

// The icon scaled to 32 by 32; null when the file does not exist.
QImage LoadProgramIcon(const QString& nativePath);

// The first icon group of a Windows program file (PE) as the bytes of an
// icon file holding its member nearest to 32 by 32; empty when the file is
// no such program or has no icon. Every offset and size is checked.
QByteArray ProgramIconFile(const QByteArray& programBytes);

}  // namespace brenko
