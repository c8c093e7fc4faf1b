// The current printer as the dialogs see it: which printer it is, what the
// set-up dialog gave it and its font. The printing subsystem owns the device
// itself; it fills in the two hooks, and until it does the installed
// printers are the window subsystem's list and a change of printer only
// changes the name.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Dialogs.h"

namespace brenko {

struct Runtime;

struct PrinterChoice {
    QString name;                                   // device name; empty: the system's default
    PrinterSetup setup;                             // copies, orientation, duplex, paper, quality
    FontChoice font{QStringLiteral("Arial"), 10};   // the printer's font (font chooser with R'DRUCKER')
    // The device names of the installed printers, in the system's order.
    std::function<QStringList(Runtime&)> installed;
    // The current printer is about to become another: its job is discarded
    // and it starts over.
    std::function<void(Runtime&)> changing;
};

// Device names compare on their first 31 characters in upper case.
inline constexpr int kPrinterNameCompare = 31;

// The first installed printer whose name matches, or -1.
int MatchPrinterName(const QStringList& installed, const QString& name);

// Makes the matching printer the current one; without a match nothing
// changes and the answer is false.
bool SelectPrinterByName(Runtime& rt, const QString& name);

// The printer set-up dialog through the dialog service. Confirmed: the
// chosen printer is selected by name and takes the dialog's copies,
// orientation, duplex, paper and quality. False when cancelled.
bool PrinterSetupDialog(Runtime& rt);

}  // namespace brenko
