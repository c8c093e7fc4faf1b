// The readable listing form of script files, which brenkoc compiles.
//
// A listing is UTF-8 text, one script-file line per listing line:
//   ; comment                 ignored, as are blank lines
//   set X=5                   a script line: mnemonic or number, one blank
//   22	X=5                    or TAB, then the argument text verbatim
//   -- set X=6                a disabled line
//   .title Hallo              header lines: .title (^), .password (#),
//   .params, .exename, .icon,   .params ($), .exename (=), .icon (I),
//   .version K text            .version (V + sub-key), .format (°)
//   .resource NAME FILE       a resource: ":" line plus FILE's bytes in the block
//   .resname NAME             a ":" line without data
//   .scramble A|B|off         scramble the following lines (variant A or B)
//   .raw TEXT                 a line written exactly as given
//   .end                      the empty line that ends the text part
//   .tail HEX                 raw bytes after the resource block
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace brenko {

struct BuildResult {
    QByteArray bytes;
    QString error;           // "line N: ..." on failure
    int errorLine = 0;       // N
    // The listing line of each line of the text part: entry k-1 for line k.
    std::vector<int> sourceLines;
    // What was built but not as written: characters that Windows-1252 has
    // no code for, written as "?". In listing line order.
    struct Warning {
        int line = 0;
        QString text;
    };
    std::vector<Warning> warnings;
};

// baseDir resolves the files of .resource directives.
BuildResult BuildScript(const QString& listing, const QString& baseDir);

struct DumpResult {
    QString listing;
    QString error;
};
// Writes resources into resourceDir (created when needed) and refers to them
// relative to listingDir.
DumpResult DumpScript(const QByteArray& script, const QString& resourceDir, const QString& listingDir);

// Copies the runtime and appends the script with its trailer.
QByteArray AppendScript(const QByteArray& runtime, const QByteArray& script);

// Our own mnemonic of a command id, or empty.
QString MnemonicOf(int id);
int IdOfMnemonic(const QString& word);   // -1 when unknown

}  // namespace brenko
