// Command 12: copying and moving files.
//
// SOURCES|TARGET|OPTIONS. Sources are ";" entries: a directory with a name
// or pattern, a bare name or pattern (in the previous entry's directory), or
// a whole directory. A target with a "." anywhere is a directory and a file
// name ("*.EXT": a new extension). Each directory of the walk goes through
// CopyFiles: subdirectories first (R), then its files, each one replacing
// its target only when it is complete (platform/FileOps.h).
//
// What is named is taken as it is: a named file that is a symbolic link is
// copied as the file it points to. What a listing finds is never followed:
// links found by a pattern or a walk are left out.
#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/StatusView.h"
#include "platform/DateTime.h"
#include "platform/FileOps.h"
#include "platform/FileWrite.h"
#include "platform/Text.h"
#include "system/FileHelpers.h"
#include "system/FileListing.h"
#include "values/Arguments.h"
#include "values/Pattern.h"
#include "values/Val.h"
#include "core/Variables.h"

namespace brenko {

namespace {

const QString kEventLabel = QStringLiteral("KopierteDateiPrüfen");
const QString kSourceVar = QStringLiteral("KopierenQuellDatei");
const QString kTargetVar = QStringLiteral("KopierenZielDatei");
const QString kRefuseVar = QStringLiteral("KopierenAblehnen");
const QString kAbortVar = QStringLiteral("KopierenAbbrechen");

struct CopyOptions {
    bool hasDate = false;
    qint64 sinceMs = 0;       // D: last write at or after (ms since 1970)
    bool archive = false;     // A
    bool hidden = false;      // H
    bool skipExisting = false;   // S
    bool move = false;        // M
    bool recurse = false;     // R
    bool showTarget = false;  // U
    QStringList exclude;      // X, upper case
};

// A directory of the target tree. Below the top one, its native path is its
// parent's and a name found there without regard to case.
struct TargetDir {
    QString win;
    QByteArray native;
    TargetDir* parent = nullptr;
    std::unique_ptr<NameIndexOfDir> names;
    bool swept = false;   // what killed copies left here is gone

    NameIndexOfDir& index() {
        if (!names) names = std::make_unique<NameIndexOfDir>(native);
        return *names;
    }
};

bool isSet(const Runtime& rt, const QString& name) { return Val(GetVar(rt, name)) != 0; }

bool hasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

class Copy {
public:
    Copy(Runtime& rt, CopyOptions options, QString targetName)
        : rt_(rt), o_(std::move(options)), targetName_(std::move(targetName)) {}

    bool copyFiles(const NativeDir& dir, const QString& pattern, TargetDir& target);

private:
    bool ensureTarget(TargetDir& t);
    bool createTarget(TargetDir& t);
    bool listFiles(const NativeDir& dir, const QString& pattern, std::vector<FoundEntry>& files);
    enum class Outcome {
        Next,       // on with the next file
        EndEntry,   // the script ended this source entry ("KopierenAbbrechen")
        Mismatch,   // a fixed target name for a pattern: the stop request is set
        Stop,       // aborted, or the program ended
    };
    Outcome copyOne(const NativeDir& dir, const FoundEntry& file, const QString& pattern, TargetDir& target,
                    bool hasLabel);

    Runtime& rt_;
    CopyOptions o_;
    QString targetName_;
};

bool Copy::createTarget(TargetDir& t) {
    if (IsNativeDirectory(t.native)) return true;
    if (!t.parent) {
        if (!MakeDirectoryPath(rt_, t.win)) return false;
        const QString native = rt_.paths().toNative(t.win);
        t.native = QFile::encodeName(native);
        t.names.reset();
        return true;
    }
    if (!createTarget(*t.parent)) return false;
    if (::mkdir(t.native.constData(), 0777) == 0 || (errno == EEXIST && IsNativeDirectory(t.native))) return true;
    SetFileError(rt_, errno == EEXIST ? ENOTDIR : errno, true);
    return false;
}

bool Copy::ensureTarget(TargetDir& t) {
    for (;;) {
        rt_.error.clear();
        if (createTarget(t)) return true;
        if (rt_.error.number == 0) SetError(rt_, 76);
        const int16_t answer = ReportFileFailure(rt_, t.win, QStringLiteral("Fehler beim Anlegen des Verzeichnisses"));
        if (answer == kAbort) {
            rt_.run.stop = true;
            return false;
        }
        if (answer != kRetry) return true;   // go on: each copy fails on its own
    }
}

bool Copy::listFiles(const NativeDir& dir, const QString& pattern, std::vector<FoundEntry>& files) {
    const int mask = o_.hidden ? 2 : 0;
    std::vector<FoundEntry> found;
    const bool named = !pattern.isEmpty() && !hasWildcard(pattern);
    if (const int err = ListEntries(dir, pattern.isEmpty() ? QStringLiteral("*") : pattern, mask, found, o_.hasDate)) {
        // A directory that is not there has no files, as a file that is not
        // there is none; one that cannot be read is a failure.
        if (err == ENOENT || err == ENOTDIR) return true;
        SetFileError(rt_, err, true);
        return false;
    }
    for (FoundEntry& e : found) {
        if (e.info.link && !named) continue;
        if (o_.hasDate && e.info.mtimeMs < o_.sinceMs) continue;
        if (o_.archive && !(e.info.attributes & (32 | (o_.hidden ? 2 : 0)))) continue;
        if (!o_.exclude.isEmpty()) {
            const QString name = upper(e.item.name);
            bool excluded = false;
            for (const QString& p : o_.exclude) excluded = excluded || MatchPattern(name, p);
            if (excluded) continue;
        }
        files.push_back(std::move(e));
    }
    return true;
}

Copy::Outcome Copy::copyOne(const NativeDir& dir, const FoundEntry& file, const QString& pattern, TargetDir& target,
                            bool hasLabel) {
    // a. The target's name.
    QString name = file.item.name;
    QByteArray raw = file.item.raw;
    if (!targetName_.isEmpty() && !targetName_.startsWith(u"*.")) {
        if (hasWildcard(pattern)) {
            rt_.dialogs().message(MessageRequest{QStringLiteral("Quell- und Zielname passen nicht zusammen!"),
                                                 QStringLiteral("Fehler beim Kopierbefehl!"), Icon::Error, Buttons::Ok});
            rt_.run.stop = true;
            return Outcome::Mismatch;
        }
        name = targetName_;
        raw = QFile::encodeName(name);
    } else if (!targetName_.isEmpty()) {
        // "*.EXT": the name through its first ".", then the new extension.
        const QString ext = targetName_.mid(2);
        const qsizetype dot = name.indexOf(u'.');
        name = (dot >= 0 ? name.left(dot + 1) : name + u'.') + ext;
        const qsizetype rawDot = raw.indexOf('.');
        raw = (rawDot >= 0 ? raw.left(rawDot + 1) : raw + '.') + QFile::encodeName(ext);
    }
    // b. The paths.
    const QString sourceWin = dir.win + file.item.name;
    const QString targetWin = target.win + name;
    const QByteArray sourceNative = NativeJoin(dir.native, file.item.raw);
    raw = target.index().resolve(raw, name);
    const QByteArray targetNative = NativeJoin(target.native, raw);
    // c. Only what is not there yet.
    if (o_.skipExisting && NativeExists(targetNative)) return Outcome::Next;
    // d. The target in the status line.
    if (o_.showTarget) {
        StatusView v = rt_.statusWindow.view;
        v.status = targetWin;
        UpdateStatus(rt_, v);
    }
    // e. The script's word on this file.
    if (hasLabel) {
        SetVar(rt_, kSourceVar, sourceWin);
        SetVar(rt_, kTargetVar, targetWin);
        RaiseEvent(rt_, kEventLabel, EventKind::Immediate);
        if (rt_.run.ended) return Outcome::Stop;
        if (isSet(rt_, kRefuseVar)) {
            SetVar(rt_, kRefuseVar, 0);
            return Outcome::Next;
        }
        if (isSet(rt_, kAbortVar)) return Outcome::EndEntry;
    }
    for (;;) {
        rt_.error.clear();
        // f. The copy; g. what follows a success.
        bool ok;
        if (file.item.name.endsWith(u'_') && !targetName_.isEmpty()) {
            ok = InstallFile(rt_, dir.win, target.win, file.item.name, name);
        } else {
            if (!target.swept) {
                ReplacementFile::sweepDirectory(target.native);
                target.swept = true;
            }
            const int err = CopyFileReplacing(sourceNative, targetNative, false);
            ok = err == 0;
            if (!ok) SetFileError(rt_, err);
        }
        if (ok) {
            target.index().added(raw, name);
            // The copy is whole: the source may go. (The archive bit of option
            // A has nothing to clear: the file system keeps none.)
            if (!o_.move || ::unlink(sourceNative.constData()) == 0 || errno == ENOENT) return Outcome::Next;
            SetFileError(rt_, errno);
        }
        // h. The report.
        const int16_t answer = ReportFileFailure(
            rt_, QStringLiteral("Kopieren: ") + sourceWin + QStringLiteral(" => ") + targetWin, QStringLiteral("Fehler"));
        if (answer == kAbort) {
            rt_.run.stop = true;
            return Outcome::Stop;
        }
        if (answer != kRetry || rt_.run.ended) return Outcome::Next;
    }
}

bool Copy::copyFiles(const NativeDir& dir, const QString& pattern, TargetDir& target) {
    const bool hasLabel = FindLabel(rt_, kEventLabel) != kNoLine;
    SetVar(rt_, kAbortVar, 0);
    SetVar(rt_, kRefuseVar, 0);
    // Subdirectories first; each gets its own directory in the target.
    if (o_.recurse) {
        std::vector<DirItem> subdirs;
        if (ListSubdirs(dir, subdirs) == 0) {
            for (const DirItem& sub : subdirs) {
                TargetDir child;
                child.win = target.win + sub.name + u'\\';
                child.parent = &target;
                const QByteArray raw = IsNativeDirectory(target.native) ? target.index().resolve(sub.raw, sub.name)
                                                                        : sub.raw;
                child.native = NativeJoin(target.native, raw);
                const bool ok = copyFiles(dir.child(sub), pattern, child);
                if (rt_.run.stop || rt_.run.ended || !ok) return ok;
            }
        }
    }
    std::vector<FoundEntry> files;
    if (!listFiles(dir, pattern, files)) {
        // The directory cannot be read: one report for all its files.
        const int16_t answer = ReportFileFailure(rt_,
                                                 QStringLiteral("Kopieren: ") + dir.win + pattern + QStringLiteral(" => ") +
                                                     target.win + targetName_,
                                                 QStringLiteral("Fehler"));
        if (answer == kAbort) rt_.run.stop = true;
        return answer != kAbort;
    }
    if (!ensureTarget(target)) return false;
    for (const FoundEntry& file : files) {
        const Outcome outcome = copyOne(dir, file, pattern, target, hasLabel);
        if (outcome == Outcome::Mismatch) return true;
        if (outcome == Outcome::Stop || outcome == Outcome::EndEntry) return false;
        LetMessagesThrough(rt_);
        if (rt_.run.stop || rt_.run.ended) break;
    }
    return true;
}

// 12: sources|target|options
int cmdCopy(Runtime& rt, const QString& arg) {
    const qsizetype bar = arg.indexOf(u'|');
    const QString sources = bar < 0 ? arg : arg.left(bar);
    QString target = bar < 0 ? QString() : arg.mid(bar + 1);
    const QString optionText = SplitLineO(target, true);

    CopyOptions o;
    StatusView view = rt.statusWindow.view;
    bool showStatus = false;
    for (const auto& [letter, value] : Options(optionText)) {
        switch (letter.unicode()) {
        case 'D': {
            DateReading d;
            SerialParts p;
            if (!ReadDateTime(value, d) || !SplitSerial(d.serial, p)) {
                SetError(rt, 13);
                ReportError(rt, QStringLiteral("Kopieren: ") + sources + QStringLiteral(" => ") + target,
                            QStringLiteral("Fehler"), false, true);
                return 0;
            }
            o.hasDate = true;
            o.sinceMs = QDateTime(p.date, QTime(p.hour, p.minute, p.second)).toMSecsSinceEpoch();
            break;
        }
        case 'A': o.archive = true; break;
        case 'H': o.hidden = true; break;
        case 'S': o.skipExisting = true; break;
        case 'M': o.move = true; break;
        case 'R': o.recurse = true; break;
        case 'U': o.showTarget = true; break;
        case 'T':
            view.text = value;
            view.visible = showStatus = true;
            break;
        case 'P':
            view.value = std::clamp(RoundToInt32(Val(value)), 0, 100);
            view.visible = showStatus = true;
            break;
        case 'X':
            for (const QString& p : value.split(u';')) {
                const QString t = TrimBlanks(p);
                if (!t.isEmpty()) o.exclude << upper(t);
            }
            break;
        default: break;
        }
    }
    if (showStatus) UpdateStatus(rt, view);

    // The target: a "." anywhere makes its last part a file name.
    QString targetDir = target;
    QString targetName;
    if (target.contains(u'.')) {
        const SplitResult parts = SplitPath(target);
        targetDir = parts.dir;
        targetName = parts.name;
    }
    targetDir = WithSeparator(targetDir);
    TargetDir top;
    top.win = targetDir;
    const QString topNative = rt.paths().toNative(targetDir);
    top.native = QFile::encodeName(topNative);

    Copy copy(rt, o, targetName);
    NativeDir previous;
    bool first = true;
    for (const QString& rawEntry : sources.split(u';')) {
        const QString entry = TrimBlanks(rawEntry);
        if (entry.isEmpty()) continue;
        QString dirText;
        QString pattern;
        const qsizetype cut = std::max(entry.lastIndexOf(u'\\'), entry.lastIndexOf(u'/'));
        if (cut >= 0) {
            dirText = entry.left(cut + 1);
            pattern = entry.mid(cut + 1);
            if (!pattern.isEmpty() && !hasWildcard(pattern)) {
                // A name that is a directory means all of its files.
                NativeDir probe;
                if (ResolveDir(rt, entry, probe) && IsNativeDirectory(probe.native)) {
                    dirText = entry + u'\\';
                    pattern.clear();
                }
            }
        } else {
            dirText = first ? QString() : previous.win;
            pattern = entry;
        }
        first = false;
        rt.error.clear();
        NativeDir dir;
        if (topNative.isEmpty()) {
            SetError(rt, 76);
            if (ReportFileFailure(rt, targetDir, QStringLiteral("Fehler beim Anlegen des Verzeichnisses")) == kAbort) {
                rt.run.stop = true;
                break;
            }
            continue;
        }
        if (!ResolveDir(rt, dirText, dir)) {
            if (ReportFileFailure(rt, QStringLiteral("Kopieren: ") + entry + QStringLiteral(" => ") + targetDir + targetName,
                                  QStringLiteral("Fehler")) == kAbort) {
                rt.run.stop = true;
                break;
            }
            previous.win = dirText;
            continue;
        }
        previous = dir;
        copy.copyFiles(dir, pattern, top);
        if (rt.run.stop || rt.run.ended) break;
    }
    FlushStatus(rt);
    rt.error.clear();
    return 0;
}

}  // namespace

void registerCopyCommand(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Copy, cmdCopy, ArgPrep::Substitute},   // copy and move files
    };
    table.add(kRows);
}

}  // namespace brenko
