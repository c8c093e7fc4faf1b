// The system and its folders as scripts read them (WINDIR, TEMPPFAD,
// SPEZIALVERZEICHNIS, PROGRAMMFÜR, "%NAME%" ...), the desktop's actions
// (NUMMERWÄHLEN, WINDOWSABOUT), and the joining of all of this subsystem's
// names to a runtime.
//
// The Windows folders are those of drive C: (C:\WINDOWS\, its SYSTEM32);
// every other folder is the desktop's own (the XDG folders through
// QStandardPaths), shown in its Windows form.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/HostInfo.h"
#include "platform/MimeApps.h"
#include "platform/Text.h"
#include "system/SystemNames.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "core/SpecialNames.h"
#include "core/Substitution.h"
#include "values/Val.h"

namespace brenko {

void registerFileInfoNames(NameTables& names);     // FileNames.cpp
void registerRegistryNames(NameTables& names);     // RegistryNames.cpp
void registerDisplayNames(NameTables& names);      // DisplayNames.cpp
void registerAutomationNames(NameTables& names);   // AutomationNames.cpp

namespace {

using R = Runtime;
using C = const PlaceholderCall;

// A native folder in its Windows form with "\"; empty stays empty.
QString windowsFolder(Runtime& rt, const QString& native) {
    if (native.isEmpty()) return QString();
    QString w = rt.paths().toWindows(native);
    AddBackslash(w);
    return w;
}

// TEMP when it is set (a native one in its Windows form), else C:\TEMP\.
QString tempFolder(Runtime& rt) {
    QString t = qEnvironmentVariable("TEMP");
    if (t.isEmpty()) return rt.paths().tempDir();
    if (t.startsWith(u'/')) t = rt.paths().toWindows(t);
    AddBackslash(t);
    return t;
}

// A new empty file "TMPxxxx.tmp" in TEMPPFAD, made exclusively; every one
// is removed when the program ends.
QString makeTempFile(Runtime& rt) {
    const QString folder = tempFolder(rt);
    const QString nativeDir = rt.paths().toNative(folder);
    if (nativeDir.isEmpty()) return QString();
    QDir().mkpath(nativeDir);
    SystemNameState& s = SystemNames(rt);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = QStringLiteral("TMP%1").arg(QRandomGenerator::global()->bounded(0x10000u), 4, 16, QChar(u'0')).toUpper() +
                             QStringLiteral(".tmp");
        const QString native = nativeDir + u'/' + name;
        const int fd = ::open(QFile::encodeName(native).constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return QString();
        }
        ::close(fd);
        s.tempFiles << native;
        if (!s.tempCleanupRegistered) {
            s.tempCleanupRegistered = true;
            rt.addCleanup(kCleanResources, [&rt] {
                SystemNameState& st = SystemNames(rt);
                for (const QString& f : st.tempFiles) QFile::remove(f);
                st.tempFiles.clear();
            });
        }
        return folder + name;
    }
    return QString();
}

QString standardFolder(Runtime& rt, QStandardPaths::StandardLocation where) {
    return windowsFolder(rt, QStandardPaths::writableLocation(where));
}

// The shell's special folders by number.
QString specialFolder(Runtime& rt, double number) {
    const int n = number >= 0 && number <= 1000 ? RoundToInt32(number) : -1;
    switch (n) {
    case 0:
    case 16: return standardFolder(rt, QStandardPaths::DesktopLocation);
    case 2: return standardFolder(rt, QStandardPaths::ApplicationsLocation);
    case 5: return standardFolder(rt, QStandardPaths::DocumentsLocation);
    case 7: {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return config.isEmpty() ? QString() : windowsFolder(rt, config + QStringLiteral("/autostart"));
    }
    case 13: return standardFolder(rt, QStandardPaths::MusicLocation);
    case 14: return standardFolder(rt, QStandardPaths::MoviesLocation);
    case 20: return rt.paths().windowsDir() + QStringLiteral("FONTS\\");
    case 26: return standardFolder(rt, QStandardPaths::GenericConfigLocation);
    case 28: return standardFolder(rt, QStandardPaths::GenericDataLocation);
    case 36: return rt.paths().windowsDir();
    case 37: return rt.paths().systemDir();
    case 38: return QStringLiteral("C:\\Program Files\\");
    case 39: return standardFolder(rt, QStandardPaths::PicturesLocation);
    case 40: return standardFolder(rt, QStandardPaths::HomeLocation);
    default: return QString();
    }
}

// The program that opens files like this one: its MIME type's default
// application.
QString programFor(Runtime& rt, const QString& file) {
    QString native = rt.paths().toNative(file);
    if (native.isEmpty()) native = file;
    const auto app = DefaultApplication(MimeTypeOfFile(native));
    return app ? rt.paths().toWindows(app->program) : QString();
}

// "%NAME%" when the environment has no such variable: what Windows would
// have there.
QString environmentDefault(Runtime& rt, const QString& name) {
    const QString n = upper(name);
    QString temp = tempFolder(rt);
    RemoveBackslash(temp);
    if (n == u"WINDIR" || n == u"SYSTEMROOT") return QStringLiteral("C:\\WINDOWS");
    if (n == u"SYSTEMDRIVE") return QStringLiteral("C:");
    if (n == u"TEMP" || n == u"TMP") return temp;
    if (n == u"USERNAME") return UserName();
    if (n == u"USERPROFILE") return rt.paths().toWindows(QDir::homePath());
    if (n == u"APPDATA") return rt.paths().toWindows(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (n == u"LOCALAPPDATA") return rt.paths().toWindows(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (n == u"PROGRAMFILES") return QStringLiteral("C:\\Program Files");
    if (n == u"COMPUTERNAME") return upper(HostName());
    if (n == u"OS") return QStringLiteral("Windows_NT");
    return QString();
}

QString environment(Runtime& rt, const QString& name) {
    const QString real = EnvironmentVariable(name);
    if (real.isEmpty()) return environmentDefault(rt, name);
    // A native temporary folder is shown as scripts see folders.
    const QString n = upper(name);
    if ((n == u"TEMP" || n == u"TMP") && real.startsWith(u'/')) return rt.paths().toWindows(real);
    return real;
}

// NUMMERWÄHLEN = number, called party, comment, application: a "tel:" URL
// for the desktop's dialling application.
void dialNumber(Runtime& rt, const AssignCall&, const QString& value) {
    QStringList parts = value.split(u',');
    while (parts.size() < 4) parts << QString();
    const QString number = TrimBlanks(parts[0]);
    int result = 0;
    if (number.isEmpty()) {
        result = -4;
    } else if (const auto app = DefaultApplication(QStringLiteral("x-scheme-handler/tel"))) {
        const QString url = QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(number, "+"));
        if (!LaunchApplication(*app, url)) result = -1;
    } else {
        result = -2;
    }
    if (result == 0 || !rt.errorSettings.messages) return;
    QString text;
    switch (result) {
    case -2: text = QStringLiteral("Keine Wählanwendung gefunden."); break;
    case -3: text = QStringLiteral("Zu viele anstehende Anrufe."); break;
    case -4: text = QStringLiteral("Ungültige Telefonnummer."); break;
    default: text = QStringLiteral("Unbekannter Fehler."); break;
    }
    // Recorded and handed to the error label; no box, as no error is pending.
    ReportError(rt, text, QStringLiteral("Fehler beim Wählen"), false);
}

// WINDOWSABOUT = text, title.
void showAbout(Runtime& rt, const AssignCall&, const QString& value) {
    const qsizetype comma = value.indexOf(u',');
    AboutRequest req;
    req.text = comma < 0 ? value : value.left(comma);
    req.title = comma < 0 ? QString() : value.mid(comma + 1);
    if (!rt.header.iconFile.isEmpty()) {
        const QString icon = LocateFile(rt, rt.header.iconFile);
        if (FileExists(rt, icon, 6)) req.icon = icon;
        else req.runtimeIcon = true;
    }
    rt.dialogs().about(req);
}

}  // namespace

SystemNameState& SystemNames(Runtime& rt) {
    if (!rt.systemNames) rt.systemNames.emplace();
    return *rt.systemNames;
}

void InstallSystemNames(Runtime& rt) {
    NameTables& names = rt.names;
    names.addReader(QStringLiteral("WINDIR"), [](R& rt, C&, QString& v) { v = rt.paths().windowsDir(); });
    names.addReader(QStringLiteral("WINSYSDIR"), [](R& rt, C&, QString& v) { v = rt.paths().systemDir(); });
    // The version of Windows whose behaviour the runtime keeps: 6.2.
    names.addReader(QStringLiteral("WINVERSION"), [](R&, C&, QString& v) { v = NumberToText(6.2); });
    names.addReader(QStringLiteral("WINNT"), [](R&, C&, QString& v) { v = QStringLiteral("1"); });
    names.addReader(QStringLiteral("ADMINISTRATORRECHTE"),
                    [](R&, C&, QString& v) { v = IsAdministrator() ? QStringLiteral("1") : QStringLiteral("0"); });
    names.addReader(QStringLiteral("TEMPPFAD"), [](R& rt, C&, QString& v) { v = tempFolder(rt); });
    names.addReader(QStringLiteral("TEMPDATEI"), [](R& rt, C&, QString& v) { v = makeTempFile(rt); });
    names.addReader(QStringLiteral("SPEZIALVERZEICHNIS"),
                    [](R& rt, C& c, QString& v) { v = specialFolder(rt, Rechne(rt, c.arg)); });
    names.addReader(QStringLiteral("PROGRAMMFÜR"), [](R& rt, C& c, QString& v) { v = programFor(rt, c.arg); });
    names.environment = environment;

    registerFileInfoNames(names);
    registerRegistryNames(names);
    registerDisplayNames(names);
    registerAutomationNames(names);

    names.addSetter(QStringLiteral("NUMMERWÄHLEN"), dialNumber);
    names.addSetter(QStringLiteral("WINDOWSABOUT"), showAbout);
}

}  // namespace brenko
