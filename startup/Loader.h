// Loading a script file into the line table and the Script header.
//
// File layout: header lines ("^" title, "#"/"§" password, "$" parameters,
// "=" application name, "I" icon, "V?" version information, "°" format
// version, ":" resource names), script lines "[-- ]ID<TAB>ARGUMENT", an
// empty line, then optionally the resource block (per resource a 32-bit
// little-endian size and the bytes).
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "values/Limits.h"

namespace brenko {

struct Runtime;

// Where the loaded lines stood, for tools that point at them. Lines of the
// text part are counted from 1.
struct LoadTrace {
    std::vector<int> lineOf;     // per stored script line, in table order
    std::vector<QString> idText; // per stored script line: its command id as written
    int lastLine = 0;            // the line read last (or that failed to read)
    bool lineTooLong = false;    // lastLine is longer than the loader accepts
    int formatLine = 0;          // the format-version line in force, 0 = none
    int firstUnread = 0;         // the first line not read past the table's last, 0 = none
};

struct LoadRequest {
    QString path;            // as the caller wrote it
    int64_t offset = 0;      // 0-based byte where the text part begins
    int64_t end = -1;        // byte where the script ends (an appended script's trailer), -1 = file end
    bool append = false;     // append lines after the table (macro libraries); header lines ignored
    bool extract = true;     // extract the resource block
    LoadTrace* trace = nullptr;  // filled when given; the loader then says nothing on standard error
};

// Returns true on success. On failure it has shown its message; a failed
// load (not appending) leaves the line count 0.
bool LoadScript(Runtime& rt, const LoadRequest& req);

// The format version as the "°" line writes it ("1,3", "1.3", "1'300").
float ReadFormatVersion(const QString& text);

}  // namespace brenko
