// Text files on disk, by native path: the file operations behind commands 8
// (write) and 47 (read). Nothing here knows the script; the commands turn
// the outcome into the pending error.
//
// Lines end with CR LF or a lone LF; a lone CR is part of the line. A line
// that is copied keeps its own end bytes; every line break this code writes
// is CR LF. Texts are Windows-1252 bytes here: the commands convert.
//
// A change never leaves a half-written file behind: whole-file writes and
// line edits go to a temporary file in the same directory, which is synced
// and renamed over the original only when it is complete. Appending and
// writing bytes in place change the file itself, and undo a failed write.
//
// Only regular files are read or written: a FIFO or device is refused with
// ENODEV before anything waits on it or reads from it, and left as it is.
// No read takes in more than the longest text a variable can hold.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace brenko {

// The line loops of both commands stop after this many lines.
inline constexpr int64_t kMaxTextLines = 1000000;

// errnum: 0, or an errno value of the step that failed.
struct TextFileStatus {
    int errnum = 0;
    bool ok() const { return errnum == 0; }
};

// Whether something (file, directory, device) exists at the path.
bool TextFileExists(const QString& nativePath);

// Creates or replaces the whole file with the bytes.
TextFileStatus WriteWholeFile(const QString& nativePath, const QByteArray& bytes);
// Adds the bytes at the end; a failed append cuts the file back.
TextFileStatus AppendToFile(const QString& nativePath, const QByteArray& bytes);
// Writes the bytes at a 1-based byte position (0: after the end of the
// file); a gap after the end reads as zero bytes.
TextFileStatus WriteBytesAt(const QString& nativePath, int64_t position, const QByteArray& bytes);

struct LineEdit {
    enum class Mode { Before, After, Replace };
    Mode mode = Mode::Before;
    int64_t line = 0;        // target line number; with a pattern, the first line searched (0: none)
    bool hasPattern = false;
    QString pattern;         // matched against the upper-cased line, already upper case
    QByteArray text;
    bool noBreak = false;    // the text gets no line break of its own
};

struct LineEditResult {
    TextFileStatus status;
    bool changed = false;    // false: the file was left as it was
    bool lineTooHigh = false;   // the target line lies more than one beyond the last
};

// Inserts, replaces or deletes the first target line. Lines past the line
// limit are copied unchanged.
LineEditResult EditLines(const QString& nativePath, const LineEdit& edit);

struct LineRead {
    int64_t line = 0;        // line number to read; with a pattern, the first line searched
    bool hasPattern = false;
    QString pattern;         // upper case
};

struct ReadResult {
    TextFileStatus status;   // the file could not be opened
    int readError = 0;       // errno of a failure while reading; text holds what was read
    QByteArray text;
    int64_t foundLine = 0;   // the line the pattern matched, 0 when none
    bool atEnd = false;      // the read position stood at the end of the file afterwards
};

// The line found by number or pattern; empty when there is none.
ReadResult ReadLine(const QString& nativePath, const LineRead& request);

// length bytes (fewer at the end of the file; length < 0: up to the end)
// from a 1-based position, which the caller has checked against FileLength.
ReadResult ReadBytes(const QString& nativePath, int64_t position, int64_t length);

// The size in bytes, or -1 with errnum set (ENODEV for a FIFO or device).
int64_t FileLength(const QString& nativePath, int* errnum);

}  // namespace brenko
