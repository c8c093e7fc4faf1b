#include "startup/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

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
    if (QGuiApplication::instance()) QGuiApplication::setApplicationDisplayName(rt.header.title);
}

int finish(Runtime& rt) { return rt.run.ended ? ExitStatus(rt) : -1; }

int runFrom(Runtime& rt, LineNo start) {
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

Trailer ReadTrailer(const QString& nativePath) {
    Trailer t;
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly)) return t;
    t.fileSize = f.size();
    if (t.fileSize < 7 || !f.seek(t.fileSize - 7)) return t;
    QByteArray b = f.read(7);
    if (b.size() != 7) return t;
    if (b.mid(4).toUpper() != "VKT") return t;
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData());
    t.offset = int64_t(int32_t(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24));
    t.present = true;
    return t;
}

QString FindAppendedScript(const QString& executable) {
    QFileInfo fi(executable);
    QDir dir = fi.dir();
    const QString base = fi.completeBaseName();
    // A screen-saver copy B.SCR beside the runtime is examined first.
    for (const QString& n : dir.entryList(QDir::Files)) {
        if (equalsNoCase(n, base + QStringLiteral(".SCR"))) return dir.filePath(n);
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
            const QString winPath = rt.paths().toWindows(carrier);
            // The offset must leave room for the trailer; anything else is not a script.
            if (t.offset <= 0 || t.offset > t.fileSize - 7) {
                invalidScript(rt, winPath);
                return kExitNoScript;
            }
            LoadRequest req{winPath, t.offset, t.fileSize - 7};
            if (!LoadScript(rt, req) || rt.lines.empty()) return rt.run.ended ? ExitStatus(rt) : kExitNoScript;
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
    ScriptCommandLine cl = ParseScriptCommandLine(text, [&](const QString& word) {
        return QFileInfo::exists(word);
    });
    if (cl.empty) {
        rt.dialogs().message(MessageRequest{QStringLiteral("Aufruf nur mit Angabe eines VKT-Skripts!"),
                                            QStringLiteral("Brenko 3.0-Laufzeitumgebung"), Icon::Error, Buttons::Ok});
        return kExitNoScript;
    }
    if (cl.noHook) rt.noHook = QStringLiteral("1");
    LoadRequest req{cl.scriptName, std::max<int64_t>(cl.startPos - 1, 0)};
    req.extract = cl.startPos >= 1;
    if (!LoadScript(rt, req) || rt.lines.empty()) return rt.run.ended ? ExitStatus(rt) : kExitNoScript;
    rt.header.parameters = cl.parameters.trimmed();
    setApplicationTitle(rt);
    LineNo start = 0;
    // The label line itself does nothing; a missing label (-1) ends the program at once.
    if (!cl.startLabel.isEmpty()) start = FindLabel(rt, cl.startLabel);
    return runFrom(rt, start);
}

}  // namespace brenko
