// Commands 8 (write to a text file) and 47 (read from a text file).
//
// A failure leaves the pending error with the file's name in its source;
// the executor reports it ("Fehlschlag beim Schreiben in Datei" / "... Lesen
// aus Datei"). The end-of-file state of the last read is rt.run.fileEnd.
#include <cmath>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "system/CommandParts.h"
#include "core/FileLookup.h"
#include "system/TextFiles.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"
#include "core/Variables.h"

namespace brenko {

namespace {

const QString kFoundLineVar = QStringLiteral("DateiSucheZeile");

// Expressions of line numbers and positions, rounded half to even.
int64_t wholeNumber(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::clamp(std::nearbyint(v), -9.0e18, 9.0e18));
}

void fail(Runtime& rt, int errnum, const QString& fileName) {
    SetErrorFromErrno(rt, errnum);
    rt.error.source = fileName;
}

void failClassic(Runtime& rt, int number, const QString& fileName, const QString& description = QString()) {
    SetError(rt, number, description);
    rt.error.source = fileName;
}

// path|text|options. Both bars are needed for a text: with one, the rest is
// the options. Split before substitution, so that a bar a value brings in
// stays text (see SplitCommandParts).
QStringList splitWriteArgument(const QString& arg) {
    const QStringList head = SplitCommandParts(arg, 2, true);
    const QStringList tail = SplitCommandParts(head[1], 2, true);
    if (tail[0].size() == head[1].size()) return {head[0], QString(), head[1]};   // no second bar
    return {head[0], tail[0], tail[1]};
}

enum class WriteMode { Before, After, Replace, Append, Bytes };

struct WriteOptions {
    WriteMode mode = WriteMode::Before;
    bool whole = false;       // L
    bool noBreak = false;     // N
    bool hasPosition = false;
    int64_t position = 0;     // O
    int64_t line = 0;         // Z
    bool hasPattern = false;
    QString pattern;          // T, upper case
};

WriteOptions readWriteOptions(Runtime& rt, const QString& text) {
    WriteOptions o;
    for (const auto& [letter, value] : Options(text)) {
        switch (letter.unicode()) {
        case 'L': o.whole = true; break;
        case 'N': o.noBreak = true; break;
        case 'V': o.mode = WriteMode::Before; break;
        case 'H': o.mode = WriteMode::After; break;
        case 'R': o.mode = WriteMode::Replace; break;
        case 'A': o.mode = WriteMode::Append; break;
        case 'P': o.mode = WriteMode::Bytes; break;
        case 'O':
            o.hasPosition = true;
            o.position = wholeNumber(Rechne(rt, value));
            break;
        case 'Z': o.line = wholeNumber(Rechne(rt, value)); break;
        case 'T':
            o.hasPattern = true;
            o.pattern = upper(value);
            break;
        default: break;
        }
    }
    return o;
}

// 8: path|text|options
int cmdWriteFile(Runtime& rt, const QString& arg) {
    QStringList parts = splitWriteArgument(arg);
    const QString pathAsWritten = parts[0];
    for (QString& part : parts) DoSubst(rt, part);
    rt.error.clear();   // as after the executor's own substitution
    const WriteOptions o = readWriteOptions(rt, parts[2]);
    rt.error.clear();

    const QString path = TrimBlanks(parts[0]);
    if (path.isEmpty()) {
        failClassic(rt, 52, pathAsWritten);
        return 0;
    }
    const QString native = rt.paths().toNative(path);
    if (native.isEmpty()) {
        failClassic(rt, 76, pathAsWritten);   // a drive that is not mapped
        return 0;
    }
    const QByteArray text = toAnsi(parts[1]);
    const QByteArray line = o.noBreak ? text : text + "\r\n";

    TextFileStatus status;
    if (o.whole || !TextFileExists(native)) {
        status = WriteWholeFile(native, line);
    } else if (o.mode == WriteMode::Append) {
        status = AppendToFile(native, line);
    } else if (o.mode == WriteMode::Bytes) {
        if (o.hasPosition && o.position <= 0) {
            failClassic(rt, 63, pathAsWritten, QStringLiteral("Falsche Datensatznummer"));
            return 0;
        }
        status = WriteBytesAt(native, o.hasPosition ? o.position : 0, text);
    } else {
        LineEdit edit;
        edit.mode = o.mode == WriteMode::After     ? LineEdit::Mode::After
                    : o.mode == WriteMode::Replace ? LineEdit::Mode::Replace
                                                   : LineEdit::Mode::Before;
        edit.line = std::max<int64_t>(o.line, 0);
        edit.hasPattern = o.hasPattern;
        edit.pattern = o.pattern;
        edit.text = text;
        edit.noBreak = o.noBreak;
        const LineEditResult r = EditLines(native, edit);
        status = r.status;
        if (r.lineTooHigh && status.ok()) {
            ReportWarning(rt, QStringLiteral("Zeilennummer zu hoch"), QStringLiteral("Datei schreiben"), false);
            return 0;
        }
    }
    if (!status.ok()) fail(rt, status.errnum, pathAsWritten);
    return 0;
}

struct ReadOptions {
    int64_t line = 0;          // Z
    bool hasPattern = false;
    QString pattern;           // T, upper case
    int64_t position = 0;      // O
    bool hasLength = false;
    int64_t length = 0;        // L
};

// 47: VAR=path|options
int cmdReadFile(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    QString rest = nv.value;
    const QString options = SplitLineO(rest);
    const QString located = LocateFile(rt, TrimBlanks(rest));
    const QString native = rt.paths().toNative(located);
    auto failed = [&](int number, int errnum) {
        SetVar(rt, nv.name, QString());
        if (errnum) fail(rt, errnum, located);
        else failClassic(rt, number, located);
        return 0;
    };
    if (located.isEmpty() || native.isEmpty() || !TextFileExists(native)) return failed(53, 0);

    ReadOptions o;
    for (const auto& [letter, value] : Options(options)) {
        switch (letter.unicode()) {
        case 'Z': o.line = wholeNumber(Rechne(rt, value)); break;
        case 'T':
            o.hasPattern = true;
            o.pattern = upper(value);
            break;
        case 'O': o.position = wholeNumber(Rechne(rt, value)); break;
        case 'L':
            o.hasLength = true;
            o.length = wholeNumber(Rechne(rt, value));
            break;
        default: break;
        }
    }
    rt.error.clear();
    if (o.hasPattern) SetVar(rt, kFoundLineVar, 0);

    int err = 0;
    const int64_t fileLength = FileLength(native, &err);
    if (fileLength < 0) return failed(0, err);
    const int64_t length = o.hasLength ? o.length : fileLength;

    ReadResult r;
    if (o.position <= 0 || length <= 0) {
        r = ReadLine(native, LineRead{std::max<int64_t>(o.line, 0), o.hasPattern, o.pattern});
        if (r.foundLine > 0) SetVar(rt, kFoundLineVar, qint64(r.foundLine));
    } else if (o.position > fileLength) {
        rt.run.fileEnd = -1;
        return failed(62, 0);
    } else {
        r = ReadBytes(native, o.position, length);
    }
    if (!r.status.ok()) return failed(0, r.status.errnum);
    // A failure in the middle of the file ends the read quietly with the
    // text so far.
    rt.run.fileEnd = r.atEnd ? -1 : 0;
    SetVar(rt, nv.name, fromAnsi(r.text));
    if (rt.error.pending() && rt.error.source.isEmpty()) rt.error.source = located;   // a special name refused it
    return 0;
}

// A failure is reported after the whole command, with the file's name from
// the error's source.
void reportFileFailure(Runtime& rt, bool writing) {
    if (!rt.error.pending()) return;
    const QString text = writing ? QStringLiteral("Fehlschlag beim Schreiben in Datei")
                                 : QStringLiteral("Fehlschlag beim Lesen aus Datei");
    ReportError(rt, text + QStringLiteral("\r\n") + rt.error.source, QStringLiteral("Fehler"), false, true);
}

int writeFile(Runtime& rt, const QString& arg) {
    const int r = cmdWriteFile(rt, arg);
    reportFileFailure(rt, true);
    return r;
}

int readFile(Runtime& rt, const QString& arg) {
    const int r = cmdReadFile(rt, arg);
    reportFileFailure(rt, false);
    return r;
}

}  // namespace

void registerTextFileCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Write, writeFile, ArgPrep::Raw},       // write, insert, replace, delete lines; append; bytes
        {CommandId::Read, readFile, ArgPrep::Substitute},  // read a line by number or pattern, or bytes
    };
    table.add(kRows);
}

}  // namespace brenko
