// Command 53 and the macro table (core/Macros.h).
#include "core/Macros.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/FileLookup.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Scrambler.h"
#include "values/Val.h"

namespace brenko {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int message(Runtime& rt, const QString& text, const QString& title, Icon icon = Icon::Error) {
    DefaultPointer arrow(rt.windowSystem());
    return rt.dialogs().message(MessageRequest{text, title, icon, Buttons::Ok});
}

ScriptLine lineOf(int id, const QString& arg = QString()) {
    ScriptLine l;
    l.id = id;
    l.arg = arg;
    return l;
}

// The "°" line's version, read as the loader reads it ("1,3", "1.3", "1'300").
float formatVersion(QString t) {
    t.remove(u'\'');
    const qsizetype point = t.indexOf(u'.'), comma = t.indexOf(u',');
    if (point >= 0 && comma >= 0) t.remove(point < comma ? u'.' : u',');
    t.replace(u',', u'.');
    return float(std::clamp(Val(t), -1e30, 1e30));
}

// The next line of the bytes: it ends at CR LF, CR or LF. False for a line
// longer than a script file may hold.
bool nextLine(const QByteArray& bytes, qsizetype& pos, QString& out) {
    const char* data = bytes.constData();
    const qsizetype end = bytes.size();
    const void* cr = std::memchr(data + pos, '\r', size_t(end - pos));
    const void* lf = std::memchr(data + pos, '\n', size_t(end - pos));
    qsizetype stop = end;
    if (cr) stop = static_cast<const char*>(cr) - data;
    if (lf) stop = std::min<qsizetype>(stop, static_cast<const char*>(lf) - data);
    if (stop - pos > kMaxLineBytes) return false;
    out = fromAnsi(data + pos, stop - pos);
    pos = stop;
    if (pos < end && data[pos] == '\r') ++pos;
    if (pos < end && data[pos] == '\n') ++pos;
    return true;
}

enum class Read { Ok, WrongPassword, LineTooLong };

// Takes the lines of one file into the table; on failure the table is as
// it was: nothing of the file stays, not even a block without its end marker.
Read readMacroLines(MacroTable& m, const QByteArray& bytes, const QString& password) {
    const size_t before = m.lines.size();
    std::vector<std::pair<QString, int>> added;   // index entries this file adds
    auto rollBack = [&](Read why) {
        for (const auto& [name, entry] : added) m.first.erase(name);
        m.lines.resize(before);
        return why;
    };
    float version = 0;
    qsizetype pos = 0;
    QString line;
    // Room is kept for the return line and the end marker.
    while (pos < bytes.size() && int(m.lines.size()) - 1 < kMaxMacroEntries - 2) {
        if (!nextLine(bytes, pos, line)) return rollBack(Read::LineTooLong);
        if (line.isEmpty()) break;
        ScrambleText(line, ScrambleDir::Unscramble, ScrambleVariant::A, version > 1.2f ? upper(password) : QString(),
                     false);
        if (line.isEmpty()) continue;
        const QChar c = line[0];
        if (!c.isDigit() || c.unicode() > 127) {
            if (c == QChar(kDegree)) {
                version = formatVersion(line.mid(1));
            } else if ((c == u'#' || c == QChar(kSection)) && line.mid(1).trimmed() != password) {
                return rollBack(Read::WrongPassword);
            }
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        ScriptLine sl;
        sl.id = RoundToInt32(Val(QStringView(line).left(tab < 0 ? line.size() : tab)));
        if (sl.id <= +CommandId::Nothing) continue;
        if (tab >= 0) sl.arg = line.mid(tab + 1);
        if (sl.id == CommandId::Label) {
            const qsizetype bar = sl.arg.indexOf(u'|');
            QString name = upper(bar < 0 ? sl.arg : sl.arg.left(bar));
            if (m.first.try_emplace(name, int(m.lines.size())).second) added.emplace_back(std::move(name), 0);
        }
        m.lines.push_back(std::move(sl));
    }
    if (m.lines.size() == before || m.lines.back().id != CommandId::Return) m.lines.push_back(lineOf(+CommandId::Return));
    m.lines.push_back(lineOf(kMacroEndMarker));
    return Read::Ok;
}

// Takes "a|b|c|rest" apart at the first "|" of what is left each time.
QString takeField(QString& rest) {
    const qsizetype bar = rest.indexOf(u'|');
    QString field = bar < 0 ? rest : rest.left(bar);
    rest = bar < 0 ? QString() : rest.mid(bar + 1);
    return field;
}

// The whole content of a script-language file, as UTF-8 when it is valid
// UTF-8 and else in the Windows code page older files were written in.
QString decodeCode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return fromAnsi(bytes);
}

void runScriptFile(Runtime& rt, QChar kind, const QString& name, const QString& file, const QString& codeField,
                   int timeoutMs) {
    QString code = codeField;
    if (!file.isEmpty()) {
        const QString resolved = LocateFile(rt, file);
        const InputData in = ReadInputFile(rt.paths().toNative(resolved), InputOptions{InputBound::kScript, false});
        if (in.error == InputError::Missing || in.error == InputError::Directory) {
            message(rt, QStringLiteral("Skriptdatei '") + resolved + QStringLiteral("' nicht gefunden!"), rt.header.title);
            return;
        }
        if (!in.ok()) {
            message(rt, classicErrorFromErrno(in.sysErr ? in.sysErr : EIO).description, rt.header.title);
            return;
        }
        RequireTextLength(in.bytes.size());
        code = decodeCode(in.bytes);
    }
    if (!rt.scriptCode) {
        message(rt, QStringLiteral("Die gewünscht Skriptsprache steht nicht zur Verfügung!"), QStringLiteral("Fehler"));
        return;
    }
    rt.scriptCode(rt, kind, code, name, timeoutMs);
}

bool holdsObjectLabels(const MacroTable& m) {
    for (const ScriptLine& l : m.lines)
        if (upper(l.arg.left(7)) == u"OBJEKT(") return true;
    return false;
}

// 53: NAME|FILE|CODE|OPTIONS; options P'password' T'seconds', the first
// character V (VBScript) or J (JScript), else a macro.
int cmdExternal(Runtime& rt, const QString& arg) {
    QString rest = arg;
    const QString name = takeField(rest);
    QString file = takeField(rest);
    const QString code = takeField(rest);
    const QString options = rest;
    StripQuotes(file);
    const QString password = GetSingleOption(rt, options, u'P');
    int timeoutMs = -1;
    bool timed = false;
    const QString seconds = GetSingleOption(rt, options, u'T', true, &timed);
    if (timed) {
        const double ms = std::round(Rechne(rt, seconds) * 1000);
        if (ms > 0) timeoutMs = int(std::min(ms, 2147483647.0));
    }
    const QChar kind = options.isEmpty() ? QChar() : upperAnsi(options[0]);
    if (kind == u'V' || kind == u'J') {
        runScriptFile(rt, kind, name, file, code, timeoutMs);
        return 0;
    }

    int entry = FindMacroLabel(rt, name);
    if (entry < 0) {
        LoadMacroFile(rt, file, password);
        entry = FindMacroLabel(rt, name);
    }
    if (entry < 0 && name.isEmpty()) {
        // A file loaded only for its object properties.
        if (!rt.run.objectProperties && holdsObjectLabels(rt.run.macros)) rt.run.objectProperties = true;
        return 0;
    }
    if (entry < 0) {
        ReportWarning(rt, QStringLiteral("Externe Funktion '") + name + QStringLiteral("' nicht gefunden!"),
                      QStringLiteral("Externe Funktion"), false);
        return 0;
    }
    RunMacro(rt, name, entry, 0);
    return 0;
}

}  // namespace

void LoadMacroFile(Runtime& rt, const QString& path, const QString& password) {
    const QString resolved = path.isEmpty() ? QString() : LocateFile(rt, path);
    if (resolved.isEmpty() || !FileExists(rt, resolved, 22)) {
        message(rt, QStringLiteral("Fehler beim Laden des Makro-Skripts!"), QStringLiteral("Makro laden"));
        return;
    }
    MacroTable& m = rt.run.macros;
    const QString native = rt.paths().toNative(resolved);
    const std::pair<QString, QString> key{native, password};
    if (m.loaded.count(key)) return;
    // Special files are refused and the size is bounded: a macro file is
    // read whole, and a line table's worth of long lines is far below this.
    const InputData in = ReadInputFile(native, InputOptions{InputBound::kScript, false});
    if (!in.ok()) {
        message(rt, classicErrorFromErrno(in.sysErr ? in.sysErr : EIO).description,
                QStringLiteral("Fehler beim Laden des Makro!"));
        return;
    }
    const bool fresh = m.lines.empty();
    if (fresh) {
        m.lines.emplace_back();                              // entry 0, not used
        m.lines.push_back(lineOf(+CommandId::Exit, QStringLiteral("C")));
    }
    const Read read = readMacroLines(m, in.bytes, password);
    if (read == Read::Ok) {
        m.loaded.insert(key);
        return;
    }
    if (fresh) m.clear();
    if (read == Read::LineTooLong)
        message(rt, QStringLiteral("Ungültige Skriptdatei!") + kCrLf + resolved, QStringLiteral("Fehler beim Laden des Makro!"));
}

int FindMacroLabel(const Runtime& rt, const QString& name) {
    const NameIndex& first = rt.run.macros.first;
    if (first.empty()) return -1;
    auto it = first.find(QStringView(upper(name)));
    return it == first.end() ? -1 : it->second;
}

void RunMacro(Runtime& rt, const QString& name, int start, int end) {
    RunState& run = rt.run;
    if (run.elementBusy || run.ended) return;
    const MacroTable& m = run.macros;
    if (start == 0) start = FindMacroLabel(rt, name);
    if (start <= 0 || start > m.count()) return;
    if (end == 0) {
        end = start;
        while (end < m.count() && m.lines[size_t(end) + 1].id != kMacroEndMarker) ++end;
    }
    end = std::min(end, m.count());
    const int base = rt.lines.count();
    const int entries = end - start + 1;
    if (base + entries + 1 > kMaxLines) {
        // Refused before anything is appended: the 16-bit line numbers
        // would wrap (a macro calling itself ends here or at the stack).
        ReportWarning(rt,
                      QStringLiteral("Externe Funktion '") + name +
                          QStringLiteral("': zu viele Skriptzeilen (höchstens %1)!").arg(kMaxLines),
                      QStringLiteral("Externe Funktion"), false);
        return;
    }
    if (rt.calls.full()) {
        message(rt, QStringLiteral("Stapel-Überlauf!"), QStringLiteral("Fehler!"));
        run.stop = true;
        run.exhausted = true;
        return;
    }

    const uint64_t before = rt.lines.version();
    rt.lines.append(ScriptLine());   // parts the copy off the script
    for (int i = start; i <= end; ++i) {
        const ScriptLine& from = m.lines[size_t(i)];
        ScriptLine copy;
        copy.id = from.id;
        copy.arg = from.arg;
        copy.flags = from.flags;
        rt.lines.append(copy);
    }
    LabelUndo undo;
    LabelsAppended(rt, base, before, undo);
    const uint64_t after = rt.lines.version();

    const LineNo savedEnd = run.endLine;
    const int depth = rt.calls.depth();
    rt.calls.push(run.current);
    ++run.macros.running;
    int16_t mode = kModeMacro;
    RunLines(rt, LineNo(base + 1), mode);
    --run.macros.running;
    rt.calls.cutTo(depth + 1);
    const LineNo back = rt.calls.pop();
    if (back != kNoLine) run.current = back;
    run.endLine = savedEnd;

    if (rt.lines.version() == after) {
        // Back to the table as it was: the script's label index and line
        // plans stay valid.
        rt.lines.restore(base, before);
        LabelsRestored(rt, undo, after);
    } else {
        rt.lines.truncate(base);
    }
}

void registerMacroCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::External, cmdExternal, ArgPrep::Substitute},   // external function or script code
    };
    table.add(kRows);
}

}  // namespace brenko
