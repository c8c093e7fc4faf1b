/*
 * Reaches the print system through libcups.so.2, opened on the first call and resolved once into a
 * static table of function pointers. Each public function checks that this table is complete and
 * otherwise answers empty or 0 without touching the library.
 */
#include "platform/PrintSpooler.h"

#include <QFile>
#include <cups/cups.h>
#include <dlfcn.h>

namespace brenko {

namespace {

struct Spooler {
    decltype(&cupsGetDests) getDests = nullptr;
    decltype(&cupsGetDest) getDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    bool ok = false;
};

const Spooler& spooler() {
    // A function-local static, so the library is opened at most once; a failed dlopen leaves ok
    // false for the rest of the run.
    static const Spooler s = [] {
        Spooler s;
        void* lib = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return s;
        auto get = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name)); };
        get(s.getDests, "cupsGetDests");
        get(s.getDest, "cupsGetDest");
        get(s.getOption, "cupsGetOption");
        get(s.freeDests, "cupsFreeDests");
        get(s.addOption, "cupsAddOption");
        get(s.freeOptions, "cupsFreeOptions");
        get(s.printFile, "cupsPrintFile");
        // ok needs all seven symbols, so callers test only this flag and never a single pointer.
        s.ok = s.getDests && s.getDest && s.getOption && s.freeDests && s.addOption && s.freeOptions && s.printFile;
        return s;
    }();
    return s;
}

}  // namespace

QString SpoolerDestinationOption(const QString& printer, const char* option) {
    const Spooler& c = spooler();
    if (!c.ok) return QString();
    cups_dest_t* dests = nullptr;
    const int n = c.getDests(&dests);
    const QByteArray name = printer.toUtf8();
    QString value;
    if (cups_dest_t* d = c.getDest(name.constData(), nullptr, n, dests))
        value = QString::fromUtf8(c.getOption(option, d->num_options, d->options));
    // value already holds its own converted copy of the option text, so the whole list can be
    // freed here.
    c.freeDests(n, dests);
    return value;
}

int SpoolerPrintFile(const QString& printer, const QString& file, const QString& title,
                     const std::vector<std::pair<QByteArray, QByteArray>>& options) {
    const Spooler& c = spooler();
    if (!c.ok) return 0;
    cups_option_t* list = nullptr;
    int n = 0;
    // addOption returns the new count and may move the list, so both are fed back in each round;
    // no options leave n at 0 and list null.
    for (const auto& [name, value] : options) n = c.addOption(name.constData(), value.constData(), n, &list);
    const int job = c.printFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                title.toUtf8().constData(), n, list);
    c.freeOptions(n, list);
    return job;
}

}  // namespace brenko
