#include "startup/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Labels.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "startup/CommandLine.h"
#include "startup/Loader.h"
#include "core/ProgramEnd.h"
#include "core/FileLookup.h"

namespace brenko {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void setApplicationTitle(Runtime& rt) {
    if (StartHooks().showTitle) StartHooks().showTitle(rt.header.title);
}

int finish(Runtime& rt) { return rt.run.ended ? ExitStatus(rt) : -1; }

int runFrom(Runtime& rt, LineNo start) {
    // The plugins the script carries are installed, then every plugin loads.
    if (StartHooks().startPlugins) StartHooks().startPlugins(rt);
    if (rt.run.ended) return finish(rt);
    int16_t mode = kModeStart;
    RunLines(rt, start, mode);
    return finish(rt);
}

bool invalidScript(Runtime& rt, const QString& path) {
    rt.dialogs().message(MessageRequest{QStringLiteral("Ungültige Skriptdatei!") + kCrLf + path,
                                        QStringLiteral("Fehler"), Icon::Warning, Buttons::Ok});
    return false;
}

}  // namespace

RunStartHooks& StartHooks() {
    static RunStartHooks hooks;
    return hooks;
}

// Every start looks at the program's own file and folder: plain system
// calls, without Qt's buffered devices and sorted listings.
Trailer ReadTrailer(const QString& nativePath) {
    Trailer t;
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return t;
    struct stat st;
    unsigned char u[7];
    bool got = false;
    // A directory or a device is never a program file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        t.fileSize = st.st_size;
        got = st.st_size >= 7 && ::pread(fd, u, 7, st.st_size - 7) == 7;
    }
    ::close(fd);
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    if (!got || upper(u[4]) != 'V' || upper(u[5]) != 'K' || upper(u[6]) != 'T') return t;
    t.offset = int64_t(int32_t(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24));
    t.present = true;
    return t;
}

bool LoadAppendedScript(Runtime& rt, const QString& nativePath, const Trailer& trailer) {
    const QString winPath = rt.paths().toWindows(nativePath);
    if (!trailer.fits()) return invalidScript(rt, winPath);
    return LoadScript(rt, LoadRequest{winPath, trailer.offset, trailer.scriptEnd()}) && !rt.lines.empty();
}

QString FindAppendedScript(const QString& executable) {
    QFileInfo fi(executable);
    const QString base = fi.completeBaseName();
    const QString wanted = base + QStringLiteral(".SCR");
    // A screen-saver copy B.SCR beside the runtime is examined first: a
    // visible file of that name in any case.
    const QByteArray folder = QFile::encodeName(fi.path());
    QStringList found;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> dir{::opendir(folder.constData()), &::closedir}) {
        while (const dirent* e = ::readdir(dir.get())) {
            // Its last four characters are ASCII, so are the name's last four bytes.
            const size_t length = std::strlen(e->d_name);
            if (e->d_name[0] == '.' || length < 4 || ::strcasecmp(e->d_name + length - 4, ".scr") != 0) continue;
            const QString name = QFile::decodeName(e->d_name);
            if (name.size() != wanted.size() || !equalsNoCase(name, wanted)) continue;
            struct stat st;
            if (::stat((folder + '/' + e->d_name).constData(), &st) == 0 && S_ISREG(st.st_mode)) found << name;
        }
    }
    QDir dir = fi.dir();
    if (found.size() == 1) return dir.filePath(found.front());
    if (found.size() > 1) {
        // Names differing only in case: the first in the folder's sorted order.
        for (const QString& n : dir.entryList(QDir::Files)) {
            if (equalsNoCase(n, wanted)) return dir.filePath(n);
        }
    }
    return fi.exists() ? fi.absoluteFilePath() : QString();
}

int StartRuntime(Runtime& rt, const StartInfo& info) {
    rt.calls.clear();
    rt.vars.clear();
    rt.header.resourceNames = QStringList{QString()};
    rt.resources.extracted = QStringList{QString()};
    rt.noMessageHook = HasNoHookMarker(info.commandLine);

    // 1. A script appended to the runtime's own file.
    const QString carrier = FindAppendedScript(info.executable);
    if (!carrier.isEmpty()) {
        Trailer t = ReadTrailer(carrier);
        if (t.present) {
            if (!LoadAppendedScript(rt, carrier, t)) return rt.run.ended ? ExitStatus(rt) : kExitNoScript;
            rt.header.parameters = info.commandLine;
            setApplicationTitle(rt);
            return runFrom(rt, 0);
        }
    }

    // 2. The command line, or 3. an autorun file.
    QString text = info.commandLine.trimmed();
    if (text.isEmpty() || text.startsWith(u'\\')) {
        if (FileExists(rt, QStringLiteral("AUTORUN.QV3"), 22)) text = QStringLiteral("AUTORUN.QV3 /E");
        else if (FileExists(rt, QStringLiteral("AUTORUN.VKT"), 22)) text = QStringLiteral("AUTORUN.VKT /E");
    }
    const auto exists = [&](const QString& word) { return QFileInfo::exists(word); };
    ScriptCommandLine cl = ParseScriptCommandLine(text, exists);
    if (cl.empty) {
        rt.dialogs().message(MessageRequest{QStringLiteral("Aufruf nur mit Angabe eines VKT-Skripts!"),
                                            QStringLiteral("Brenko 3.0-Laufzeitumgebung"), Icon::Error, Buttons::Ok});
        return kExitNoScript;
    }

    // A packaged program named here (a copy of the old runtime with its
    // script appended) is loaded from its trailer's offset, unless /O gave a
    // position; its executable part is never looked at. As when it runs by
    // itself, what follows its name is its own: only the options in front count.
    ScriptCommandLine front = ParseScriptCommandLine(text, exists, OptionScope::InFront);
    QString packaged;
    if (!front.startPosGiven) packaged = NamedPackagedProgram(rt, front);
    if (!packaged.isEmpty()) cl = front;

    if (cl.noHook) rt.noHook = QStringLiteral("1");
    bool loaded;
    if (!packaged.isEmpty()) {
        loaded = LoadAppendedScript(rt, packaged, ReadTrailer(packaged));
    } else {
        LoadRequest req{cl.scriptName, std::max<int64_t>(cl.startPos - 1, 0)};
        req.extract = cl.startPos >= 1;
        loaded = LoadScript(rt, req) && !rt.lines.empty();
    }
    if (!loaded) return rt.run.ended ? ExitStatus(rt) : kExitNoScript;
    rt.header.parameters = cl.parameters.trimmed();
    setApplicationTitle(rt);
    LineNo start = 0;
    // The label line itself does nothing; a missing label (-1) ends the program at once.
    if (!cl.startLabel.isEmpty()) start = FindLabel(rt, cl.startLabel);
    return runFrom(rt, start);
}

QString NamedPackagedProgram(Runtime& rt, const ScriptCommandLine& cl) {
    QStringList names;
    // A screen-saver copy keeps its own extension ("X.SCR", not "X.SCR.QV3").
    if (cl.nameAsWritten.endsWith(QStringLiteral(".SCR"), Qt::CaseInsensitive)) names << cl.nameAsWritten;
    names << cl.scriptName;
    for (const QString& name : names) {
        const QString resolved = LocateFile(rt, name);
        if (!FileExists(rt, resolved, 22)) continue;
        const QString native = rt.paths().toNative(resolved);
        if (ReadTrailer(native).present) return native;
    }
    return QString();
}

}  // namespace brenko
