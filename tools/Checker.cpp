/*
 * Checks a script file without running it and collects findings tagged with the line the user
 * sees. CheckFile turns away missing, directory, unreadable and empty files. It then picks one of
 * three sources: the script bytes a packaged program's trailer bounds, a UTF-8 listing built into
 * a scratch script, or the file as it stands. checkScript loads the source through the runtime's
 * loader with dialogs that record every message. If the loader refuses, refused turns its last
 * message and the first bytes into one finding. Otherwise labels are scanned and Checker runs its
 * passes, and at the end the findings are sorted stably by shown line.
 */
#include "tools/Checker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>

#include "core/Executor.h"
#include "core/Flow.h"
#include "core/Labels.h"
#include "core/Macros.h"
#include "core/Runtime.h"
#include "plugins/PluginManager.h"
#include "platform/Text.h"
#include "startup/Loader.h"
#include "startup/Startup.h"
#include "tools/Listing.h"
#include "values/Arguments.h"
#include "values/Limits.h"

namespace brenko {

namespace {

// Answers like the unattended dialogs and keeps what the loader said.
class RecordingDialogs : public BatchDialogs {
public:
    // message records each request before the batch dialogs answer it, so refused can later read
    // the loader's last title and text.
    RecordingDialogs() : BatchDialogs({}, nullptr) {}
    int message(const MessageRequest& req) override {
        messages.push_back(req);
        return BatchDialogs::message(req);
    }
    std::vector<MessageRequest> messages;
};

// What is read: the bytes [offset, end) of a file, and how its lines map to
// the lines the user sees.
struct Source {
    QString nativePath;
    int64_t offset = 0;
    int64_t end = -1;
    std::vector<int> listingLines;   // empty: the text's own line numbers
    int shown(int textLine) const {
        if (listingLines.empty() || textLine <= 0) return textLine;
        return listingLines[size_t(std::min<int>(textLine, int(listingLines.size())) - 1)];
    }
};

// The id as written begins like a number ("22", "-3", " 7", "12.6");
// anything else the loader reads as 0, a line that does nothing.
bool numericIdText(const QString& text) {
    // Skips leading blanks and one sign, then needs an ASCII digit: " -7" and "12.6" pass, while
    // "+x", "" and a digit outside ASCII do not.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    return i < text.size() && text[i].unicode() < 128 && text[i].isDigit();
}

// A jump or call: the label in front of the first "|", the condition behind.
struct Jump {
    QString label;
    QString condition;   // with its flags
    bool hasBar = false;
};
// "Ende|[A]=1" gives label "Ende" and condition "[A]=1". Without a bar the whole argument is the
// label and hasBar stays false, which unconditional treats as always taken.
Jump splitJump(const QString& arg) {
    Jump j;
    const qsizetype bar = arg.indexOf(u'|');
    j.hasBar = bar >= 0;
    j.label = bar < 0 ? arg : arg.left(bar);
    if (bar >= 0) j.condition = arg.mid(bar + 1);
    return j;
}

// A condition shorter than 2 characters always holds.
bool unconditional(const Jump& j) { return !j.hasBar || j.condition.size() < 2; }

QString flagsOf(const QString& condition) {
    // The flags are the part after the bar LastTopLevelBar finds, upper-cased; without one the
    // result is empty.
    const qsizetype bar = LastTopLevelBar(condition);
    return bar < 0 ? QString() : upper(condition.mid(bar + 1));
}

// The text is the label as the run will see it: no placeholder and no
// escape that substitution would change.
bool plainLabel(const QString& label) { return !label.contains(u'[') && !label.contains(u'^'); }

// A conditional exit whose options end the program before any condition.
bool endsProgram(const QString& arg) {
    // Options are scanned in their written order. The first B, S or L means the exit may not end
    // the program, a C reached first means it does, and no such letter means it does not.
    for (const auto& [letter, value] : Options(arg)) {
        if (letter == u'B' || letter == u'S' || letter == u'L') return false;
        if (letter == u'C') return true;
    }
    return false;
}

class Checker {
public:
    // Holds references only: the runtime, trace, source and report must outlive run().
    Checker(const Runtime& rt, const LoadTrace& trace, const Source& src, CheckReport& report, bool macro)
        : rt_(rt), trace_(trace), src_(src), report_(report), macro_(macro) {}

    // The passes only append findings, so their order does not matter to the result; CheckFile
    // sorts by line afterwards. Macro files get the shape check instead of the fall-through check,
    // since their lines run only from labels.
    void run() {
        commandIds();
        labels();
        nesting();
        if (macro_) macroShape();
        else returnsReachedByRunningOn();
        // A positive firstUnread is the text line where the loader stopped reading at kMaxLines.
        if (trace_.firstUnread > 0)
            add(trace_.firstUnread, true,
                QStringLiteral("the runtime reads at most %1 script lines: this line and those after it are never read")
                    .arg(kMaxLines));
    }

private:
    int textLine(int index) const {
        // Indexes past the trace's line table map to the last line read.
        return size_t(index) < trace_.lineOf.size() ? trace_.lineOf[size_t(index)] : trace_.lastLine;
    }
    // Every finding goes through src_.shown, so listing checks report listing lines, not lines of
    // the built scratch script.
    void add(int text, bool error, const QString& what) { report_.findings.push_back({src_.shown(text), error, what}); }
    void at(int index, bool error, const QString& what) { add(textLine(index), error, what); }

    void commandIds() {
        for (int i = 0; i < rt_.lines.count(); ++i) {
            const ScriptLine& l = rt_.lines.at(i);
            if (l.disabled()) continue;
            // The id as written comes from the trace. Without it, the parsed id is printed back,
            // which always looks numeric.
            const QString written = size_t(i) < trace_.idText.size() ? trace_.idText[size_t(i)] : QString::number(l.id);
            if (!numericIdText(written))
                at(i, true, QStringLiteral("unknown command id \"%1\" (read as 0: the line does nothing)").arg(written));
            else if (IsPluginCommand(l.id)) {
                // Only a plugin the user's registry can load here, or the
                // built-in one, runs the line.
                const QString problem = pluginProblem(l.id);
                // A plugin id that cannot run here is a warning, not an error, because another
                // machine may provide the plugin.
                if (!problem.isEmpty())
                    at(i, false, QStringLiteral("command id %1 is a plugin command: it runs only where a plugin "
                                                "provides it (%2)")
                                     .arg(l.id)
                                     .arg(problem));
            }
            else if (!IsBuiltinCommand(l.id))
                at(i, true, QStringLiteral("unknown command id %1").arg(l.id));
        }
    }

    // Why no plugin runs this id on this machine, or empty; asked once per id.
    QString pluginProblem(int id) {
        // The built-in agent command needs no registry lookup.
        if (id == kAgentCommand) return QString();
        auto it = pluginProblems_.find(id);
        if (it != pluginProblems_.end()) return it->second;
        const QString registry = QDir(PathLayer().prefix()).filePath(QStringLiteral("registry.sqlite"));
        // Every result is cached, empty ones included, so each id hits the registry at most once.
        return pluginProblems_[id] = RegisteredPluginProblem(registry, id);
    }

    void labels() {
        for (int i = 0; i < rt_.lines.count(); ++i) {
            const ScriptLine& l = rt_.lines.at(i);
            if (l.disabled() || (l.id != CommandId::Jump && l.id != CommandId::Call)) continue;
            const Jump j = splitJump(l.arg);
            // A label holding "[" or "^" is known only at run time, so it is not checked.
            if (!plainLabel(j.label)) continue;
            // A periodic check without a label only stops itself.
            if (j.label.isEmpty() && flagsOf(j.condition).contains(u'I')) continue;
            QString label = j.label;
            // The executor turns the pilcrow into CR LF before looking the label up, so the check
            // must look up the same text.
            label.replace(QChar(kPilcrow), QStringLiteral("\r\n"));   // as the executor hands it over
            if (FindLabel(rt_, label) != kNoLine) continue;
            // In a macro file a missing label may belong to the calling script, so only a warning
            // is given.
            if (macro_) {
                at(i, false, QStringLiteral("%1 \"%2\" that this file does not hold: it must be a label of the calling script")
                                 .arg(l.id == CommandId::Jump ? QStringLiteral("jump to a label") : QStringLiteral("call of a label"),
                                      j.label));
                continue;
            }
            at(i, true, (l.id == CommandId::Jump ? QStringLiteral("jump to a missing label \"%1\"")
                                   : QStringLiteral("call of a missing label \"%1\""))
                            .arg(j.label));
        }
    }

    // Blocks (29 .. 17 .. 18) and loops (33 .. 34) are matched each on its
    // own, as the runtime's scans do.
    void nesting() {
        // Two separate stacks: an unmatched loop end is reported even when a condition block is
        // open around it, and the other way round.
        std::vector<int> blocks, loops;
        for (int i = 0; i < rt_.lines.count(); ++i) {
            const ScriptLine& l = rt_.lines.at(i);
            if (l.disabled()) continue;
            switch (CommandId(l.id)) {
            case CommandId::If: blocks.push_back(i); break;
            case CommandId::Else:
                if (blocks.empty()) at(i, true, QStringLiteral("else outside a condition block"));
                break;
            case CommandId::EndIf:
                if (blocks.empty()) at(i, true, QStringLiteral("end of a condition block that is not open (closed twice?)"));
                else blocks.pop_back();
                break;
            case CommandId::Loop: loops.push_back(i); break;
            case CommandId::LoopEnd:
                if (loops.empty()) at(i, true, QStringLiteral("loop end without a loop start (closed twice?)"));
                else loops.pop_back();
                break;
            default: break;
            }
        }
        // Whatever is still open at the end gets one error at its opening line; nested unclosed
        // blocks each get their own.
        for (int i : blocks) at(i, true, QStringLiteral("condition block is not closed"));
        for (int i : loops) at(i, true, QStringLiteral("loop is not closed"));
    }

    // Runs on from the first line the way the run does when nothing jumps:
    // past calls and conditional jumps, from an else to its block's end,
    // until an unconditional jump, an exit, an endless wait or the end.
    void returnsReachedByRunningOn() {
        const int count = rt_.lines.count();
        int i = 0;
        // A single forward walk with no branching. Conditional jumps and calls are stepped over as
        // if not taken, so a return reachable only that way is reported.
        while (i < count) {
            const ScriptLine& l = rt_.lines.at(i);
            if (l.disabled()) {
                ++i;
                continue;
            }
            switch (CommandId(l.id)) {
            case CommandId::Return:
                at(i, true, QStringLiteral("return outside any call: the run gets here from the first line "
                                           "(\"'Zurück' ohne Aufruf!\")"));
                return;
            case CommandId::Jump:
                if (unconditional(splitJump(l.arg))) return;
                break;
            case CommandId::Exit:
                if (endsProgram(l.arg)) return;
                break;
            case CommandId::Wait:
                // A wait whose argument starts with E, in either case, waits endlessly, so nothing
                // after it runs by falling through.
                if (!l.arg.isEmpty() && upperAnsi(l.arg[0]) == u'E') return;   // endless wait: only events run
                break;
            case CommandId::Else: {
                // An else reached by falling through means its block ran, so the walk moves to the
                // block's end line. The ++i below steps past it. If SkipToBlockEnd finds no later
                // end, the walk just steps on.
                const LineNo end = SkipToBlockEnd(rt_, LineNo(i), false);
                if (end > i) i = end;
                break;
            }
            default: break;
            }
            ++i;
        }
    }

    // Only routines run: what stands before the first label never does. The
    // macro table takes at most kMaxMacroEntries entries, a guard line and
    // the file's return line and end marker among them; ids of 1 and below
    // are not taken.
    void macroShape() {
        // kept starts at 1 for the guard line, and the limit leaves room for the return line and
        // end marker. That allows kMaxMacroEntries - 3 lines of the file, counting only enabled
        // lines with ids above Nothing.
        int kept = 1;
        bool labelSeen = false, warned = false;
        for (int i = 0; i < rt_.lines.count(); ++i) {
            const ScriptLine& l = rt_.lines.at(i);
            if (l.disabled() || l.id <= +CommandId::Nothing) continue;
            if (++kept > kMaxMacroEntries - 2) {
                at(i, true, QStringLiteral("a macro file is loaded up to %1 entries: this line and those after it are "
                                           "not loaded")
                                .arg(kMaxMacroEntries));
                return;
            }
            if (l.id == CommandId::Label) labelSeen = true;
            else if (!labelSeen && !warned) {
                at(i, false, QStringLiteral("before the first label: a macro file's lines run only from its labels"));
                warned = true;
            }
        }
        if (!labelSeen) add(1, false, QStringLiteral("no label: nothing in this macro file can be called"));
    }

    const Runtime& rt_;
    std::map<int, QString> pluginProblems_;
    // Handled in pluginProblem without asking the registry.
    static constexpr int kAgentCommand = 59;   // built into the runtime
    const LoadTrace& trace_;
    const Source& src_;
    CheckReport& report_;
    bool macro_;
};

// The loader refused the script: say where and why.
void refused(const RecordingDialogs& dialogs, const LoadTrace& trace, const Source& src, const QByteArray& head,
             CheckReport& report) {
    // Only the text before the first CR of the last message goes into the finding.
    QString why = dialogs.messages.empty() ? QString() : dialogs.messages.back().text.section(u'\r', 0, 0);
    const QString title = dialogs.messages.empty() ? QString() : dialogs.messages.back().title;
    // A version refusal is reported at the trace's format line rather than at the last line read.
    if (title.startsWith(u"Ungültige Dateiversion")) {
        report.findings.push_back({src.shown(trace.formatLine), true,
                                   QStringLiteral("format version too high: the runtime refuses the file (\"%1\")").arg(title)});
        return;
    }
    // Control bytes near the start: binary data, not a script that merely
    // lacks a line. (Resources further on may hold any bytes.)
    if (std::any_of(head.begin(), head.end(), [](char c) {
            return uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
        })) {
        report.unreadable = QStringLiteral("not a script file (binary data)");
        return;
    }
    // If the last line read was a script line, the loader met a command before any title line.
    const bool scriptLine = !trace.lineOf.empty() && trace.lineOf.back() == trace.lastLine;
    QString what;
    int line = trace.lastLine;
    if (trace.lineTooLong) {
        what = QStringLiteral("a line longer than %1 bytes").arg(kMaxLineBytes);
    } else if (scriptLine) {
        what = QStringLiteral("a script line before the title line (\"^\")");
    } else {
        what = QStringLiteral("no title line (\"^\")");
        line = 1;
    }
    report.findings.push_back({src.shown(line), true, QStringLiteral("%1: the runtime refuses the file (\"%2\")").arg(what, why)});
}

void checkScript(const Source& src, const QString& prefix, CheckReport& report, bool macro) {
    Runtime rt;
    rt.services.paths = PathLayer(prefix);
    auto dialogs = std::make_unique<RecordingDialogs>();
    // Keeps a reference to the recorder before ownership moves into the runtime, so refused can
    // read the messages afterwards.
    RecordingDialogs& said = *dialogs;
    rt.services.dialogs = std::move(dialogs);
    LoadTrace trace;
    LoadRequest req{rt.paths().toWindows(src.nativePath), src.offset, src.end};
    req.extract = false;
    req.trace = &trace;
    if (!LoadScript(rt, req)) {
        QFile f(src.nativePath);
        QByteArray head;
        if (f.open(QIODevice::ReadOnly) && f.seek(src.offset))
            head = f.read(std::min<int64_t>(512, (src.end < 0 ? f.size() : src.end) - src.offset));
        refused(said, trace, src, head, report);
        return;
    }
    // Labels are scanned before Checker runs, because its label pass looks them up with FindLabel.
    ScanLabels(rt);
    Checker(rt, trace, src, report, macro).run();
}

bool looksLikeListing(const QString& path, const QByteArray& head) {
    // A listing is a ".lst" file in any case, or a file whose first byte is ';' or '.'.
    if (path.endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive)) return true;
    return !head.isEmpty() && (head[0] == ';' || head[0] == '.');
}

}  // namespace

bool CheckReport::hasErrors() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

CheckReport CheckFile(const QString& nativePath, const QString& prefix, bool macroFile) {
    CheckReport report;
    const QFileInfo info(nativePath);
    if (!info.exists()) {
        report.unreadable = QStringLiteral("no such file");
        return report;
    }
    if (info.isDir()) {
        report.unreadable = QStringLiteral("a directory, not a script");
        return report;
    }
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        report.unreadable = QStringLiteral("cannot read: ") + file.errorString();
        return report;
    }
    if (file.size() == 0) {
        report.unreadable = QStringLiteral("an empty file, not a script");
        return report;
    }
    Source src;
    src.nativePath = info.absoluteFilePath();
    // peek leaves the read position at 0, so the later readAll still starts at the first byte.
    const QByteArray head = file.peek(1);

    const Trailer trailer = ReadTrailer(nativePath);
    if (trailer.present) {
        // A trailer whose offset or size falls outside the file is reported and nothing is loaded.
        if (!trailer.fits()) {
            report.unreadable = QStringLiteral("a packaged program whose trailer points outside it (offset %1, size %2)")
                                    .arg(trailer.offset)
                                    .arg(trailer.fileSize);
            return report;
        }
        src.offset = trailer.offset;
        // Only the bytes from the trailer's offset to its script end are checked, not the packaged
        // program around them.
        src.end = trailer.scriptEnd();
        checkScript(src, prefix, report, macroFile);
    } else if (looksLikeListing(nativePath, head)) {
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString listing = utf8.decode(bytes);
        // Invalid UTF-8 or any NUL byte rejects the file as a listing, even though its name or
        // first byte suggested one.
        if (utf8.hasError() || bytes.contains('\0')) {
            report.unreadable = QStringLiteral("not a listing (not UTF-8 text)");
            return report;
        }
        BuildResult built = BuildScript(listing, info.absolutePath());
        if (!built.error.isEmpty()) {
            // built.error starts with "line N: "; that prefix is rebuilt from errorLine and cut
            // off by its length, so the finding carries the line once.
            const QString prefixText = QStringLiteral("line %1: ").arg(built.errorLine);
            report.findings.push_back({built.errorLine, true, built.error.mid(prefixText.size())});
        } else {
            // Build warnings already carry listing lines and go in as non-errors, ahead of the
            // checks of the built script.
            for (const BuildResult::Warning& w : built.warnings) report.findings.push_back({w.line, false, w.text});
            QDir().mkpath(prefix);
            // The scratch directory lives under the prefix and is removed when scratch leaves
            // scope, after checkScript has finished with the file.
            QTemporaryDir scratch(QDir(prefix).filePath(QStringLiteral("check-XXXXXX")));
            QFile out(scratch.filePath(QStringLiteral("listing.vkt")));
            if (!scratch.isValid() || !out.open(QIODevice::WriteOnly) || out.write(built.bytes) != built.bytes.size()) {
                report.unreadable = QStringLiteral("cannot write a scratch file in ") + prefix;
                return report;
            }
            out.close();
            src.nativePath = out.fileName();
            // sourceLines maps each line of the built script back to its listing line for
            // Source::shown.
            src.listingLines = std::move(built.sourceLines);
            checkScript(src, prefix, report, macroFile);
        }
    } else {
        checkScript(src, prefix, report, macroFile);
    }
    // The stable sort keeps findings on the same line in the order they were found: build warnings
    // first, then the passes in run order.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

}  // namespace brenko
