// Commands 11 (directory), 16 (file operation), 23 (choose a directory),
// 35 (file search) and the assignable names SHELLCOPY and SHELLDELETE.
//
// Attributes on this system: read-only is the owner's missing write bit
// (set: nobody may write; cleared: the owner may), hidden is a name that
// begins with "." and cannot be set or cleared without renaming, system
// does not exist, and the archive bit is kept by no file system, so every
// file has it. Renaming keeps every attribute.
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/StatusView.h"
#include "platform/FileOps.h"
#include "platform/Text.h"
#include "system/FileHelpers.h"
#include "system/FileListing.h"
#include "system/PathValidation.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Val.h"
#include "core/Variables.h"

namespace brenko {

namespace {

const QString kFileOpTitle = QStringLiteral("Fehler bei Dateioperation");
const QString kSearchAbortVar = QStringLiteral("DateiSucheAbbrechen");

// 11: path|letters (A create, L remove an empty tree, I remove with files)
int cmdDirectory(Runtime& rt, const QString& arg) {
    const qsizetype bar = LastTopLevelBar(arg);
    if (bar < 0) return 0;
    QString path = arg.left(bar);
    const QString letters = arg.mid(bar + 1);
    RemoveBackslash(path);
    const QChar op = letters.contains(u'A') ? u'A' : letters.contains(u'L') ? u'L' : letters.contains(u'I') ? u'I' : QChar();
    if (op.isNull()) return 0;
    rt.error.clear();
    const bool ok = op == u'A' ? MakeDirectoryPath(rt, path) : RemoveDirectoryTree(rt, path, op == u'I');
    if (ok || rt.run.ended) return 0;
    const QString what = op == u'A' ? QStringLiteral("Anlegen") : QStringLiteral("Löschen");
    ReportError(rt, what + QStringLiteral(" des Verzeichnisses\r\n") + path, QStringLiteral("Fehler"), false, true);
    return 0;
}

// The attribute letters of command 16 as two sets of bits.
struct AttributeChange {
    int set = 0;
    int clear = 0;
    void apply(int bit, bool plus) {
        if (!plus) clear |= bit;
        else if (clear & bit) clear &= ~bit;
        else set |= bit;
    }
};

int attributeBit(QChar letter) {
    switch (letter.unicode()) {
    case 'R': case 'X': return 1;
    case 'H': case 'Y': return 2;
    case 'S': case 'Z': return 4;
    case 'A': case 'W': return 32;
    default: return 0;
    }
}

// Renames from (in dir) to the new name: a bare name stays in the entry's
// directory, one with a directory is taken as it stands. Nothing existing
// is ever replaced; a new spelling of the same name (case) is a rename.
int renameEntry(Runtime& rt, const NativeDir& dir, const FoundEntry& e, const QString& newName) {
    const QByteArray from = NativeJoin(dir.native, e.item.raw);
    QByteArray to;
    if (!newName.contains(u'\\') && !newName.contains(u'/')) {
        to = NativeJoin(dir.native, QFile::encodeName(newName));
    } else {
        const QString native = rt.paths().toNative(newName);
        if (native.isEmpty()) return ENOTDIR;
        to = QFile::encodeName(native);
    }
    // What the new name already means there, found without regard to case.
    const qsizetype slash = to.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray() : to.left(std::max<qsizetype>(slash, 1));
    const QByteArray base = to.mid(slash + 1);
    const QByteArray existing = NativeJoin(parent, NameIndexOfDir(parent).resolve(base, QFile::decodeName(base)));
    struct stat a, b;
    if (::lstat(existing.constData(), &b) == 0) {
        const bool same = ::lstat(from.constData(), &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) return EEXIST;
        if (existing == to) return 0;   // the name it has already
    }
    return RenameNoReplace(from, to);
}

// 16: path|options
int cmdFileOperation(Runtime& rt, const QString& arg) {
    QString path = arg;
    const QString optionText = SplitLineO(path, true);
    if (path.isEmpty()) return 0;
    if (path.endsWith(u'\\') || path.endsWith(u':')) {
        SetError(rt, 52);
        ReportError(rt, QStringLiteral("Ungültiger Dateiname:\r\n") + path, kFileOpTitle, false, true);
        return 0;
    }
    bool del = false, ask = false, trash = false, rename = false;
    QString newName;
    AttributeChange change;
    for (const auto& [letter, value] : Options(optionText)) {
        switch (letter.unicode()) {
        case 'L': del = true; break;
        case 'Q': ask = true; break;
        case 'P': trash = true; break;
        case 'N':
            rename = true;
            newName = value;
            break;
        case 'R': case 'H': case 'S': case 'A': change.apply(attributeBit(letter), value == u"+"); break;
        case 'X': case 'Y': case 'Z': case 'W': change.apply(attributeBit(letter), true); break;
        default: break;
        }
    }
    if (del && ask && !trash &&
        rt.dialogs().message(MessageRequest{path + QStringLiteral("\r\nwirklich löschen?"), QStringLiteral("Löschen"),
                                            Icon::Error, Buttons::YesNo}) != kYes)
        return 0;

    const SplitResult parts = SplitPath(path);
    NativeDir dir;
    std::vector<FoundEntry> entries;
    if (!ResolveDir(rt, parts.dir, dir)) {
        ReportError(rt, path, kFileOpTitle, false, true);
        return 0;
    }
    // A directory that is not there lists nothing, as a file that is not.
    ListEntries(dir, parts.name, 22, entries);
    if (rename && entries.size() >= 2) {
        SetError(rt, 58);
        ReportError(rt, QStringLiteral("Es können nicht mehrere Dateien den selben Namen bekommen"), kFileOpTitle,
                    false, true);
        return 0;
    }
    for (size_t i = 0; i < entries.size();) {
        const FoundEntry& e = entries[i];
        const QString full = dir.win + e.item.name;
        const QByteArray native = NativeJoin(dir.native, e.item.raw);
        rt.error.clear();
        if (del) {
            if (trash) {
                const int code = ShellFileOperation(rt, 3, full, QString(), ask ? 64 : 80, QString());
                if (code > 0) SetError(rt, code);
            } else {
                // A link is removed itself; a directory only when it is empty.
                const bool isDir = e.item.kind == EntryKind::Directory;
                if ((isDir ? ::rmdir(native.constData()) : ::unlink(native.constData())) != 0)
                    SetFileError(rt, errno, isDir);
            }
        } else if (rename) {
            if (const int err = renameEntry(rt, dir, e, newName)) SetFileError(rt, err);
        } else if (!e.info.link) {
            // Only read-only has a place on this system (see above).
            int err = 0;
            if (change.set & 1) err = SetReadOnly(native, true);
            else if (change.clear & 1) err = SetReadOnly(native, false);
            if (err) SetFileError(rt, err);
        }
        if (rt.error.pending() && rt.errorSettings.messages) {
            const int16_t answer = ReportError(rt, full, kFileOpTitle, false, false);
            if (answer == kAbort) {
                rt.run.stop = true;
                return 0;
            }
            if (answer == kRetry && !rt.run.ended) continue;
        }
        ++i;
        rt.error.clear();
        LetMessagesThrough(rt);
        if (rt.run.stop || rt.run.ended) break;
    }
    rt.error.clear();
    return 0;
}

// 23: VAR=caption|start directory|options
int cmdChooseDirectory(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    QString rest = nv.value;
    const QString optionText = SplitLineO(rest, true);
    const qsizetype bar = rest.indexOf(u'|');
    const QString caption = bar < 0 ? rest : rest.left(bar);
    QString start = bar < 0 ? QString() : rest.mid(bar + 1);
    if (start.startsWith(u'/')) start = rt.paths().toWindows(start);   // the field shows Windows paths
    AddBackslash(start);

    PathCheckKind kind = PathCheckKind::None;
    QString suffix;
    bool emptyOnCancel = false;
    for (const auto& [letter, value] : Options(optionText)) {
        if (letter == u'M') kind = PathCheckKind::MustExist;
        else if (letter == u'N') kind = PathCheckKind::MustNotExist;
        else if (letter == u'V') suffix = value;
        else if (letter == u'C') emptyOnCancel = true;
    }
    if (start.isEmpty()) start = rt.paths().currentDir() + u'\\';
    const QString drive = start.size() >= 2 && start[1] == u':' ? start.left(2) : QStringLiteral("C:");

    DirectoryRequest req;
    req.prompt = caption;
    req.start = start;
    req.directory = rt.paths().toNative(start);
    for (const auto& [letter, root] : rt.paths().drives()) req.drives << DriveRoot{letter, root};
    req.suffix = suffix;
    req.field = start + suffix;
    AddBackslash(req.field);
    const QString title = req.title;
    req.check = [&rt, drive, kind, title](const QString& typed) {
        QString path = typed.startsWith(u'/') ? rt.paths().toWindows(typed) : typed;
        AddBackslash(path);
        const PathCheck c = CheckDirectoryPath(rt.paths(), path, drive, kind);
        PathVerdict v;
        if (c.valid) {
            v.valid = true;
            v.path = c.path;
            return v;
        }
        rt.windowSystem().beep();
        if (c.driveNotice) v.notices << *c.driveNotice;
        v.notices << InvalidPathNotice(c, path, title);
        return v;
    };
    DirectoryAnswer answer;
    {
        DefaultPointer pointer(rt.windowSystem());
        answer = rt.dialogs().chooseDirectory(req);
    }
    QString result;
    if (answer.confirmed) {
        result = answer.path.startsWith(u'/') ? rt.paths().toWindows(answer.path) : answer.path;
        AddBackslash(result);
    } else if (!emptyOnCancel) {
        EndProgram(rt, 0);
        return 0;
    }
    SetVar(rt, nv.name, result);
    if (!rt.services.runtimeDir.isEmpty()) rt.paths().setCurrentDir(rt.services.runtimeDir);
    return 0;
}

// The search of command 35, one directory a level.
class Search {
public:
    Search(Runtime& rt, QString var, QString label, bool progress, bool flat, bool withDirs, int required)
        : rt_(rt), var_(std::move(var)), label_(std::move(label)), progress_(progress), flat_(flat),
          withDirs_(withDirs), required_(required) {}

    // True when the whole search has ended.
    bool level(const NativeDir& dir, const QStringList& patterns);

private:
    bool admits(const NativeDir& dir, const DirItem& item);

    Runtime& rt_;
    QString var_, label_;
    bool progress_, flat_, withDirs_;
    int required_;
};

bool Search::admits(const NativeDir& dir, const DirItem& item) {
    // Hidden entries are searched always; directories with V only.
    if (item.kind == EntryKind::Directory && !withDirs_) return false;
    if (item.kind != EntryKind::Link && required_ == 0) return true;
    EntryInfo info;
    if (!ReadEntryInfo(NativeJoin(dir.native, item.raw), item.raw, info)) return false;
    if ((info.attributes & 16) && !withDirs_) return false;
    return (info.attributes & required_) == required_;
}

bool Search::level(const NativeDir& dir, const QStringList& patterns) {
    if (progress_) {
        StatusView v = rt_.statusWindow.view;
        v.status = dir.win;
        v.value = v.value + 1 >= 100 ? 0 : v.value + 1;
        UpdateStatus(rt_, v);
    }
    SetVar(rt_, var_, QString());
    std::vector<DirItem> items;
    ReadDirectory(dir.native, items);   // a directory that cannot be read has no matches
    for (const QString& pattern : patterns) {
        for (const DirItem& item : items) {
            if (!matchFileName(pattern, item.name) || !admits(dir, item)) continue;
            SetVar(rt_, var_, dir.win + item.name);
            if (label_.isEmpty()) return true;   // the first match ends the search
            RaiseEvent(rt_, label_, EventKind::Immediate);
            if (Val(GetVar(rt_, kSearchAbortVar)) != 0 || rt_.run.ended) return true;
            if (rt_.run.stop) return false;
        }
    }
    if (rt_.run.stop || flat_) return false;
    for (const DirItem& item : items) {
        if (item.kind != EntryKind::Directory) continue;
        if (level(dir.child(item), patterns)) return true;
        LetMessagesThrough(rt_);
        if (rt_.run.stop || rt_.run.ended) return false;
    }
    return false;
}

// 35: VAR=directory\patterns|options
int cmdSearch(Runtime& rt, const QString& arg) {
    SetVar(rt, kSearchAbortVar, 0);
    const NameValue nv = SplitVarName(arg);
    QString mask = nv.value;
    const QString optionText = SplitLineO(mask, true);
    bool progress = false, flat = false, withDirs = false;
    int required = 0;
    QString label;
    for (const auto& [letter, value] : Options(optionText)) {
        switch (letter.unicode()) {
        case 'S': progress = true; break;
        case 'U': flat = true; break;
        case 'V': withDirs = true; break;
        case 'A': required = RoundToInt32(Rechne(rt, value)); break;
        case 'L': label = value; break;
        default: break;
        }
    }
    const SplitResult parts = SplitPath(mask);
    QStringList patterns;
    for (const QString& p : parts.name.split(u';')) {
        const QString t = TrimBlanks(p);
        if (!t.isEmpty()) patterns << t;
    }
    NativeDir dir;
    if (!ResolveDir(rt, parts.dir, dir)) {
        rt.error.clear();
        SetVar(rt, nv.name, QString());
        return 0;
    }
    Search(rt, nv.name, label, progress, flat, withDirs, required).level(dir, patterns);
    FlushStatus(rt);
    return 0;
}

constexpr CommandRow kRows[] = {
    {CommandId::Directory, cmdDirectory, ArgPrep::Substitute},         // create or remove a directory tree
    {CommandId::FileOperation, cmdFileOperation, ArgPrep::Substitute},     // delete, rename, attributes
    {CommandId::ChooseDirectory, cmdChooseDirectory, ArgPrep::Substitute},   // the directory dialog
    {CommandId::Search, cmdSearch, ArgPrep::Substitute},            // find files, or call a label for each
};

// SHELLCOPY = source, target, flags; SHELLDELETE = path, flags. Flags 0
// mean 64: deletions go into the trash. The result is not reported.
void assignShellCopy(Runtime& rt, const AssignCall&, const QString& value) {
    const QStringList parts = (value + QStringLiteral(",,")).split(u',');
    int flags = RoundToInt32(Rechne(rt, TrimBlanks(parts[2])));
    if (flags == 0) flags = 64;
    ShellFileOperation(rt, 2, TrimBlanks(parts[0]), TrimBlanks(parts[1]), flags, QString());
}

void assignShellDelete(Runtime& rt, const AssignCall&, const QString& value) {
    const QStringList parts = (value + QStringLiteral(",,")).split(u',');
    int flags = RoundToInt32(Rechne(rt, TrimBlanks(parts[1])));
    if (flags == 0) flags = 64;
    ShellFileOperation(rt, 3, TrimBlanks(parts[0]), QString(), flags, QString());
}

}  // namespace

void registerFileCommands(CommandTable& table) { table.add(kRows); }

void registerFileNames(NameTables& names) {
    names.addSetter(QStringLiteral("SHELLCOPY"), assignShellCopy);
    names.addSetter(QStringLiteral("SHELLDELETE"), assignShellDelete);
}

}  // namespace brenko
