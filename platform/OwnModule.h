// Our own modules (libbrenko_NAME.so) carry what only some scripts need and
// are loaded on first use: beside the runtime in the build tree, or in
// ../lib/brenko from it when installed, else in the installation's own
// lib/brenko (a copy of the runtime elsewhere, carrying a script). An
// environment variable names another file; set but empty, it switches the
// module off.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace brenko {

struct OwnModuleLoad {
    const void* api = nullptr;   // what the entry handed out, accepted
    bool switchedOff = false;    // the variable was set empty
    QString why;                 // the last failure, for the message
    QStringList tried;           // the files looked for, in order
    // "(files): why" for the message of a failed load.
    QString failure;
};

// Tries each place in turn: opens the file, calls entrySymbol (a C function
// without arguments returning the module's table) and keeps the first table
// that accept takes (a wrong version is refused).
OwnModuleLoad LoadOwnModule(const char* envVar, const QString& fileName, const char* entrySymbol,
                            const std::function<bool(const void*)>& accept);

}  // namespace brenko
