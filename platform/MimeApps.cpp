/*
 * Finds and starts the desktop's default application for a MIME type by reading the
 * freedesktop.org association files. Folder lists come from the XDG variables; the association
 * lists yield desktop file ids, and each id is turned into an entry file under an applications
 * folder. The entry becomes a DesktopApp only when it is not hidden and names a runnable program.
 * ExecArguments fills in the entry's field codes, and LaunchApplication hands the resulting words
 * to the program starter.
 */
#include "platform/MimeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include "platform/InputFile.h"
#include "platform/ProgramStart.h"

namespace brenko {

namespace {

// The home folder always comes first, so the list is never empty; the variable's list is split on
// ':' with empty items dropped. For example, with XDG_DATA_DIRS unset the data folders are the
// home one, /usr/local/share and /usr/share.
QStringList dirsOf(const char* homeVar, const QString& homeDefault, const char* listVar, const QString& listDefault) {
    QStringList out;
    QString home = qEnvironmentVariable(homeVar);
    out << (home.isEmpty() ? homeDefault : home);
    QString list = qEnvironmentVariable(listVar);
    out << (list.isEmpty() ? listDefault : list).split(u':', Qt::SkipEmptyParts);
    return out;
}

QStringList configDirs() {
    return dirsOf("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                  QStringLiteral("/etc/xdg"));
}

QStringList applicationDirs() {
    QStringList out;
    for (const QString& d : dirsOf("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                   QStringLiteral("/usr/local/share:/usr/share")))
        out << d + QStringLiteral("/applications");
    return out;
}

// The lines of a desktop file or list, read through the bounded reader: a
// FIFO or device of that name is refused, never waited on.
QStringList linesOf(const QString& file) {
    const InputData in = ReadInputFile(QFile::encodeName(file), InputOptions{InputBound::kSmall});
    return in.ok() ? QString::fromUtf8(in.bytes).split(u'\n') : QStringList();
}

// The desktop entries a key lists in a section of an ini-like file, in order.
QStringList entriesIn(const QString& file, const QString& section, const QString& mimeType) {
    bool inSection = false;
    const QString header = u'[' + section + u']';
    for (const QString& raw : linesOf(file)) {
        const QString line = raw.trimmed();
        // A header line switches sections, so keys are taken only between the wanted header and
        // the next one; headers must match exactly after trimming.
        if (line.startsWith(u'[')) {
            inSection = line == header;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Only the first line whose trimmed key equals the type counts, so a later duplicate is
        // never seen; "a.desktop;b.desktop;" gives two ids.
        if (eq < 0 || line.left(eq).trimmed() != mimeType) continue;
        return line.mid(eq + 1).split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

// A desktop file id names "a-b.desktop" as "a/b.desktop" below an
// applications folder, or directly.
QString findEntry(const QString& id) {
    // The applications folders are tried in order, the direct name before the nested one, and the
    // first regular file found wins.
    for (const QString& dir : applicationDirs()) {
        const QString direct = dir + u'/' + id;
        if (QFileInfo(direct).isFile()) return direct;
        QString nested = id;
        // Every dash becomes a slash, so "org-foo-bar.desktop" is looked for as
        // "org/foo/bar.desktop".
        nested.replace(u'-', u'/');
        if (QFileInfo(dir + u'/' + nested).isFile()) return dir + u'/' + nested;
    }
    return QString();
}

std::optional<DesktopApp> readEntry(const QString& file) {
    bool inEntry = false;
    QString exec, tryExec;
    bool hidden = false;
    for (const QString& raw : linesOf(file)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        // Only keys in the [Desktop Entry] group count, and a repeated Exec keeps its last value.
        if (line.startsWith(u"Exec=")) exec = line.mid(5);
        else if (line.startsWith(u"TryExec=")) tryExec = line.mid(8);
        else if (line == u"Hidden=true") hidden = true;
    }
    if (hidden || exec.isEmpty()) return std::nullopt;
    DesktopApp app;
    app.entry = file;
    app.exec = SplitExecLine(exec);
    if (app.exec.isEmpty()) return std::nullopt;
    const QString program = app.exec.front();
    // A program containing a slash is used as written, and a bare name is looked up on PATH; the
    // entry is dropped when neither gives an executable file.
    app.program = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (app.program.isEmpty() || !QFileInfo(app.program).isExecutable()) return std::nullopt;
    return app;
}

}  // namespace

QStringList SplitExecLine(const QString& line) {
    QStringList words;
    QString cur;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < line.size()) cur += line[++i];
            else if (c == u'"') quoted = false;
            else cur += c;
        } else if (c == u'"') {
            // An opening quote marks the word as started, so "" on its own yields an empty word.
            quoted = any = true;
        } else if (c == u' ' || c == u'\t') {
            if (any) words << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) words << cur;
    return words;
}

std::optional<DesktopApp> DefaultApplication(const QString& mimeType) {
    if (mimeType.isEmpty()) return std::nullopt;
    QStringList lists;
    for (const QString& d : configDirs()) lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirs()) lists << d + QStringLiteral("/mimeapps.list");
    QStringList candidates;
    // Candidates are gathered in priority order: every list's Default Applications (configuration
    // lists before data ones), then every list's Added Associations, then each folder's
    // mimeinfo.cache.
    for (const char* section : {"Default Applications", "Added Associations"})
        for (const QString& l : lists) candidates << entriesIn(l, QLatin1String(section), mimeType);
    for (const QString& d : applicationDirs())
        candidates << entriesIn(d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeType);
    // The first id that resolves to a usable entry wins; ids whose file is missing or whose entry
    // is rejected are passed over.
    for (const QString& id : candidates) {
        const QString file = findEntry(id.trimmed());
        if (file.isEmpty()) continue;
        if (auto app = readEntry(file)) return app;
    }
    return std::nullopt;
}

// dirsOf always puts the home data folder first, so front() always has an element.
QString UserApplicationsFolder() { return applicationDirs().front(); }

QString MimeTypeOfFile(const QString& nativePath) {
    static const QMimeDatabase db;
    // An existing file is matched by its content and name, a missing path by its extension only.
    const QMimeType t = QFileInfo(nativePath).isFile() ? db.mimeTypeForFile(nativePath)
                                                       : db.mimeTypeForFile(nativePath, QMimeDatabase::MatchExtension);
    // The generic default type counts as unknown and gives an empty string.
    return t.isValid() && !t.isDefault() ? t.name() : QString();
}

QStringList ExecArguments(const DesktopApp& app, const QString& urlOrFile) {
    QStringList args{app.program};
    for (qsizetype i = 1; i < app.exec.size(); ++i) {
        const QString& w = app.exec[i];
        // These codes are dropped only when they make up the whole word.
        if (w == u"%i" || w == u"%c" || w == u"%k") continue;
        // Field codes may stand inside a word ("--url=%u").
        QString out;
        for (qsizetype k = 0; k < w.size(); ++k) {
            if (w[k] != u'%' || k + 1 == w.size()) {
                out += w[k];
                continue;
            }
            const QChar code = w[++k];
            if (code == u'%') out += u'%';
            else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') out += urlOrFile;
        }
        args << out;
    }
    return args;
}

bool LaunchApplication(const DesktopApp& app, const QString& urlOrFile) {
    // As every program we start: no shell, its output off our standard
    // output, a session of its own, collected when it ends.
    const StartedProgram p = StartProgram(ExecArguments(app, urlOrFile));
    // A started program is released, so it runs on and is not waited for here.
    if (p.ok()) ReleaseProgram(p.pid);
    return p.ok();
}

}  // namespace brenko
