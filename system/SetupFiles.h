// Files as the classic setup tools ship them: compressed with the name's
// last character replaced by "_" ("TREIBER.DL_"), and program files that
// carry a version resource. Pure functions of the bytes.
//
// The compressed form: an eight-byte signature, "SZDD" 88 F0 27 33, then
// the method byte 'A', the name's missing last character, the expanded
// length (32 bits, little-endian) and the data. The data is a sliding
// window of 4,096 bytes, filled with blanks, whose write position starts 16
// bytes before its end. A control byte tells, bit by bit from the lowest,
// what the next eight items are: 1 a literal byte, 0 two bytes naming a
// window position (12 bits: the first byte, then the high half of the
// second) and a length (the low half of the second, plus 3). Every byte put
// out is also written into the window. An older form has the signature
// "SZ " 88 F0 27 33 D1, the length right after it, and its window position
// starting 18 bytes before the end.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace brenko {

struct ExpandResult {
    enum Status {
        Plain,      // no compressed form: the bytes are the file itself
        Expanded,   // bytes are the expanded file
        Damaged,    // a compressed file that is cut short or of an unknown method
    } status = Plain;
    QByteArray bytes;
};

ExpandResult ExpandSetupFile(const QByteArray& data);

// The file version (the four 16-bit parts, most significant first) of the
// version resource a program file carries, if it carries one.
std::optional<uint64_t> FileVersionOf(const QByteArray& data);

}  // namespace brenko
