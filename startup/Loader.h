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

#include "values/Limits.h"

namespace brenko {

struct Runtime;

struct LoadRequest {
    QString path;            // as the caller wrote it
    int64_t offset = 0;      // 0-based byte where the text part begins
    int64_t end = -1;        // byte where the script ends (an appended script's trailer), -1 = file end
    bool append = false;     // append lines after the table (macro libraries); header lines ignored
    bool extract = true;     // extract the resource block
};

// Returns true on success. On failure it has shown its message; a failed
// load (not appending) leaves the line count 0.
bool LoadScript(Runtime& rt, const LoadRequest& req);

// The format version as the "°" line writes it ("1,3", "1.3", "1'300").
float ReadFormatVersion(const QString& text);

}  // namespace brenko
