/*
 * Finds the current printer by a case-folded prefix of its device name and runs the set-up dialog,
 * whose confirmed answer goes back through that same selection. The dialog's name is cut at 32
 * characters and at a NUL before lookup, and the copies, orientation, duplex, paper and dpi are
 * copied whether or not the name matched an installed printer.
 */
#include "core/PrinterChoice.h"

#include "core/Runtime.h"
#include "platform/Text.h"

namespace brenko {

namespace {
// Only the first kPrinterNameCompare characters count, upper-cased, so two names that differ only
// after the 31st character match.
QString compared(const QString& name) { return upper(name.left(kPrinterNameCompare)); }
}  // namespace

int MatchPrinterName(const QStringList& installed, const QString& name) {
    const QString want = compared(name);
    for (qsizetype i = 0; i < installed.size(); ++i)
        if (compared(installed[i]) == want) return int(i);
    return -1;
}

bool SelectPrinterByName(Runtime& rt, const QString& name) {
    PrinterChoice& p = rt.printer;
    // Without the installed hook the list is empty, so no name matches.
    const QStringList installed = p.installed ? p.installed(rt) : QStringList();
    const int i = MatchPrinterName(installed, name);
    if (i < 0) return false;
    // The hook runs while p.name still holds the old printer.
    if (p.changing) p.changing(rt);
    p.name = installed[i];
    p.setup.printer = p.name;
    return true;
}

bool PrinterSetupDialog(Runtime& rt) {
    PrinterChoice& p = rt.printer;
    PrinterRequest req;
    req.setup = p.setup;
    req.setup.printer = p.name;
    const PrinterAnswer a = rt.dialogs().setUpPrinter(req);
    if (!a.confirmed) return false;
    // The device name field holds 32 characters and ends at a NUL.
    QString device = a.setup.printer.left(32);
    if (const qsizetype nul = device.indexOf(QChar(0)); nul >= 0) device.truncate(nul);
    SelectPrinterByName(rt, device);
    p.setup.copies = a.setup.copies;
    p.setup.orientation = a.setup.orientation;
    p.setup.duplex = a.setup.duplex;
    p.setup.paperSize = a.setup.paperSize;
    p.setup.dpi = a.setup.dpi;
    return true;
}

}  // namespace brenko
