// Expanding compressed setup files and reading version resources.
#include <gtest/gtest.h>

#include "system/SetupFiles.h"
#include "tests/support/Printers.h"

namespace brenko {
namespace {

// Writes v as four bytes, least significant first: le32(0x01020304) gives the bytes 04 03 02 01.
// The length and version fields below are read in this order.
QByteArray le32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Builds a compressed setup file from five parts: the 8-byte signature, the method letter, a fixed
// 'X', the expanded length as le32, then the data. The header therefore takes 14 bytes before the
// first data byte.
QByteArray szdd(uint32_t length, const QByteArray& data, char method = 'A') {
    return QByteArray("SZDD\x88\xF0\x27\x33", 8) + method + 'X' + le32(length) + data;
}

TEST(SetupFilesTest, Expands) {
    struct Case {
        const char* name;
        QByteArray file;
        ExpandResult::Status status;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"literals", szdd(5, QByteArray("\xFF" "Hallo", 6)), ExpandResult::Expanded, "Hallo"},
        // a, b, c, then six bytes from where the a went (4096 - 16)
        {"a match that overlaps its own output", szdd(9, QByteArray("\x07" "abc\xF0\xF3", 6)), ExpandResult::Expanded,
         "abcabcabc"},
        {"the window starts as blanks", szdd(3, QByteArray("\x00\x00\x00", 3)), ExpandResult::Expanded, "   "},
        {"the length ends a match early", szdd(4, QByteArray("\x07" "abc\xF0\xF3", 6)), ExpandResult::Expanded, "abca"},
        {"the older form starts 18 bytes before the end",
         QByteArray("SZ \x88\xF0\x27\x33\xD1", 8) + le32(4) + QByteArray("\x03" "ab\xEE\xF0", 5),
         ExpandResult::Expanded, "abab"},
        {"empty", szdd(0, QByteArray()), ExpandResult::Expanded, ""},
        {"cut short", szdd(9, QByteArray("\x07" "abc\xF0", 5)), ExpandResult::Damaged, ""},
        {"cut in the header", QByteArray("SZDD\x88\xF0\x27\x33" "A", 9), ExpandResult::Damaged, ""},
        {"unknown method", szdd(5, QByteArray("\xFF" "Hallo", 6), 'B'), ExpandResult::Damaged, ""},
        {"a length the data cannot hold", szdd(0xFFFFFFF0u, QByteArray("\xFF" "Hallo", 6)), ExpandResult::Damaged, ""},
        {"no compressed form", QByteArray("MZ gewöhnlich"), ExpandResult::Plain, "MZ gewöhnlich"},
    };
    // Each case checks status and bytes together. Damaged input must give empty bytes, while a
    // file without the signature comes back unchanged as Plain.
    for (const Case& c : cases) {
        const ExpandResult r = ExpandSetupFile(c.file);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.bytes, c.bytes) << c.name;
    }
}

// Lays out what FileVersionOf searches for: the key as UTF-16LE (each of its 15 characters
// followed by a zero byte), padding, the fixed part's signature, then the version as two 32-bit
// words with a.b first. The whole array is 6+3+30+4+4+4+4+4 = 59 bytes.
QByteArray withVersion(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    QByteArray key;
    for (char ch : QByteArray("VS_VERSION_INFO")) key += QByteArray(1, ch) + QByteArray(1, '\0');
    return QByteArray("MZ....", 6) + QByteArray(3, '\0') + key + QByteArray(4, '\0') +
           QByteArray("\xBD\x04\xEF\xFE", 4) + le32(0x10000) + le32(uint32_t(a) << 16 | b) + le32(uint32_t(c) << 16 | d);
}

TEST(SetupFilesTest, FileVersions) {
    EXPECT_EQ(FileVersionOf(withVersion(1, 2, 3, 4)), std::optional<uint64_t>(0x0001000200030004ull));
    EXPECT_GT(*FileVersionOf(withVersion(2, 0, 0, 0)), *FileVersionOf(withVersion(1, 9, 9, 9)));
    // Text without the key gives nullopt, not a zero version.
    EXPECT_EQ(FileVersionOf(QByteArray("keine Versionsangaben")), std::nullopt);
    // The key without its fixed part is no version.
    EXPECT_EQ(FileVersionOf(withVersion(1, 2, 3, 4).left(40)), std::nullopt);
}

}  // namespace
}  // namespace brenko
