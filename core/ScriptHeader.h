// The Script header: what the loader read from the header lines.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace brenko {

struct ScriptHeader {
    QString path;          // resolved path of the script file; "NEU" after a refused load
    QString exeName;       // "=" line
    QString title;         // "^" line; defaults to path
    QString password;      // "#" / "§" line
    QString parameters;    // "$" line, then the command line's parameters
    QString iconFile;      // "I" line
    QString versionC, versionF, versionN;
    QString comment;       // "VK"
    QString versionD, versionT;
    QString version;       // "VV"
    QString versionP;
    int32_t build = 0;     // "V#"
    QStringList resourceNames{QString()};   // 1-based; entry 0 stays empty
    QString errorLabel;

    void reset() { *this = ScriptHeader(); }
    int resourceCount() const { return int(resourceNames.size()) - 1; }
};

}  // namespace brenko
