// The print system (CUPS), reached through its library only when a script
// prints or asks about a printer: loading it at start would cost every run
// several megabytes. Without the library every call answers "nothing".
#pragma once
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace brenko {

// An option of a destination ("device-uri", "printer-make-and-model");
// empty when there is no such destination, option or print system.
QString SpoolerDestinationOption(const QString& printer, const char* option);

// Hands a finished file to the spooler under a title with the job options
// ("copies", "sides"); the job number, or 0 when it was refused.
int SpoolerPrintFile(const QString& printer, const QString& file, const QString& title,
                     const std::vector<std::pair<QByteArray, QByteArray>>& options);

}  // namespace brenko
