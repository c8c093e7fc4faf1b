// ShellFileOperation: the copy and delete the shell offers, done here as a
// recursive copy and delete of our own. One question before it starts
// (flag 16 leaves it out), the progress in the status window (flag 4 leaves
// it out), a box for a failure (flag 1024 leaves it out), the trash for
// deletions with flag 64.
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "core/StatusView.h"
#include "platform/ErrorText.h"
#include "platform/FileOps.h"
#include "system/FileHelpers.h"
#include "system/FileListing.h"

namespace brenko {

namespace {

enum : int {
    kCopy = 2,
    kDelete = 3,
    kSilent = 4,
    kNoConfirmation = 16,
    kAllowUndo = 64,
    kFilesOnly = 128,
    kNoErrorUi = 1024,
};

struct ShellJob {
    ShellJob(Runtime& r, int f) : rt(r), flags(f) {}
    Runtime& rt;
    int flags = 0;
    StatusView view;
    int error = 0;          // classic number of the first failure
    QString failedPath;
    bool aborted = false;
};

bool hasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

bool failed(ShellJob& job, int err, const QByteArray& native) {
    job.error = err == kSameFile ? 75 : classicErrorFromErrno(err).number;
    job.failedPath = job.rt.paths().toWindows(QFile::decodeName(native));
    return false;
}

// After each file: the progress, pending messages, a stop of the script.
bool stepDone(ShellJob& job, const QByteArray& native) {
    if (!(job.flags & kSilent)) {
        job.view.status = job.rt.paths().toWindows(QFile::decodeName(native));
        UpdateStatus(job.rt, job.view);
    }
    LetMessagesThrough(job.rt);
    if (job.rt.run.stop || job.rt.run.ended) job.aborted = true;
    return !job.aborted;
}

// Links inside a tree are left out: a copy never leaves what was named.
// Only a named file that is a link is copied, as the file it points to.
bool copyTree(ShellJob& job, const QByteArray& from, const QByteArray& to, bool named) {
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) return failed(job, errno, from);
    if (S_ISLNK(st.st_mode)) {
        if (!named || ::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    }
    if (S_ISDIR(st.st_mode)) {
        if (IsSameOrInside(to, from)) return failed(job, ELOOP, to);   // it would copy itself for ever
        if (::mkdir(to.constData(), 0777) != 0 && (errno != EEXIST || !IsNativeDirectory(to)))
            return failed(job, errno == EEXIST ? EISDIR : errno, to);
        std::vector<DirItem> items;
        if (const int err = ReadDirectory(from, items)) return failed(job, err, from);
        for (const DirItem& item : items)
            if (!copyTree(job, NativeJoin(from, item.raw), NativeJoin(to, item.raw), false)) return false;
        return true;
    }
    if (!S_ISREG(st.st_mode)) return true;   // pipes, sockets, devices are no files to copy
    if (const int err = CopyFileReplacing(from, to)) return failed(job, err, from);
    return stepDone(job, to);
}

bool ask(Runtime& rt, const QString& text, const QString& title) {
    return rt.dialogs().message(MessageRequest{text, title, Icon::Question, Buttons::YesNo}) == kYes;
}

QString quoted(const QString& s) { return u'"' + s + u'"'; }

}  // namespace

int ShellFileOperation(Runtime& rt, int operation, const QString& sourceIn, const QString& targetIn, int flags,
                       const QString& progressTitle) {
    QString source = sourceIn;
    QString target = targetIn;
    RemoveBackslash(source);
    RemoveBackslash(target);
    if (operation != kCopy && operation != kDelete) return 5;
    const SplitResult parts = SplitPath(source);
    NativeDir dir;
    if (source.isEmpty() || !ResolveDir(rt, parts.dir, dir)) {
        rt.error.clear();
        return 76;
    }
    std::vector<FoundEntry> entries;
    const int mask = (flags & kFilesOnly) && hasWildcard(parts.name) ? 6 : 22;
    if (const int err = ListEntries(dir, parts.name, mask, entries)) return classicErrorFromErrno(err).number;
    if (entries.empty()) return 53;

    ShellJob job(rt, flags);
    // Where each entry goes: into an existing directory, or one named file
    // under the target's name; several into a directory made for them.
    std::vector<QByteArray> targets;
    if (operation == kCopy) {
        const QString targetNative = target.isEmpty() ? QString() : rt.paths().toNative(target);
        if (targetNative.isEmpty()) return 76;
        const QByteArray to = QFile::encodeName(targetNative);
        const bool intoDir = IsNativeDirectory(to) || entries.size() > 1 || hasWildcard(parts.name);
        const QString makeDir = intoDir ? target : SplitPath(target).dir;
        if (!makeDir.isEmpty() && !MakeDirectoryPath(rt, makeDir)) {
            const int number = rt.error.number;
            rt.error.clear();
            return number ? number : 76;
        }
        bool replaces = false;
        for (const FoundEntry& e : entries) {
            targets.push_back(intoDir ? NativeJoin(to, e.item.raw) : to);
            replaces = replaces || NativeExists(targets.back());
        }
        if (replaces && !(flags & kNoConfirmation) &&
            !ask(rt,
                 entries.size() == 1 ? quoted(rt.paths().toWindows(QFile::decodeName(targets.front()))) +
                                           QStringLiteral(" ist bereits vorhanden. Möchten Sie es ersetzen?")
                                     : QStringLiteral("Einige Elemente sind bereits vorhanden. Möchten Sie sie ersetzen?"),
                 QStringLiteral("Ersetzen bestätigen")))
            return -1;
    } else if (!(flags & kNoConfirmation)) {
        const QString what = entries.size() == 1 ? quoted(dir.win + entries.front().item.name)
                                                 : QStringLiteral("diese %1 Elemente").arg(entries.size());
        const QString how = (flags & kAllowUndo) ? QStringLiteral(" in den Papierkorb verschieben?")
                                                 : QStringLiteral(" endgültig löschen?");
        if (!ask(rt, QStringLiteral("Möchten Sie ") + what + how, QStringLiteral("Löschen bestätigen"))) return -1;
    }

    const StatusView before = rt.statusWindow.view;
    if (!(flags & kSilent)) {
        job.view = before;
        job.view.caption = operation == kCopy ? QStringLiteral("Kopieren") : QStringLiteral("Löschen");
        job.view.text = progressTitle.isEmpty() ? job.view.caption + QStringLiteral("...") : progressTitle;
        job.view.value = 0;
        job.view.max = 100;
        job.view.visible = true;
        UpdateStatus(rt, job.view);
    }
    for (size_t i = 0; i < entries.size() && !job.aborted && job.error == 0; ++i) {
        const QByteArray from = NativeJoin(dir.native, entries[i].item.raw);
        if (operation == kCopy) {
            copyTree(job, from, targets[i], true);
        } else {
            const int err = (flags & kAllowUndo) ? MoveToTrash(from) : RemoveTree(from);
            if (err != 0) failed(job, err, from);
            else stepDone(job, from);
        }
        if (!(flags & kSilent)) {
            job.view.value = int((i + 1) * 100 / entries.size());
            UpdateStatus(rt, job.view);
        }
    }
    if (!(flags & kSilent)) {
        UpdateStatus(rt, before);
        FlushStatus(rt);
    }
    if (job.error != 0) {
        if (!(flags & kNoErrorUi)) {
            const QString title = operation == kCopy ? QStringLiteral("Fehler beim Kopieren")
                                                     : QStringLiteral("Fehler beim Löschen");
            rt.dialogs().message(MessageRequest{job.failedPath + QStringLiteral("\r\n") + classicErrorText(job.error),
                                                title, Icon::Error, Buttons::Ok});
        }
        return job.error;
    }
    return job.aborted ? -1 : 0;
}

}  // namespace brenko
