// Running other programs (4) and ending the session or the machine (21).
//
// A program is started from an argument list, never through a shell, in a
// session of its own with its output on our standard error. Windows program
// names are looked up in [Programs] of Brenko.INI (NOTEPAD.EXE=/usr/bin/gedit);
// one that is not mapped is never handed to the kernel.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <poll.h>

#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "platform/InputFile.h"
#include "platform/MimeApps.h"
#include "platform/ProgramStart.h"
#include "system/FileListing.h"
#include "system/IniFile.h"
#include "system/ProgramRun.h"
#include "values/Arguments.h"
#include "platform/Application.h"

namespace brenko {

namespace {

const QString kRunTitle = QStringLiteral("Fehler bei der Ausführung");
const QString kShutdownTitle = QStringLiteral("Fehler bei Windows beenden");
// The command line shown in a report: a line of 100 KB is cut for the box.
constexpr qsizetype kShownCommandLine = 300;

QString shown(const QString& commandLine) {
    return commandLine.size() <= kShownCommandLine ? commandLine : commandLine.left(kShownCommandLine) + u'…';
}

void reportRun(Runtime& rt, const QString& commandLine) { ReportError(rt, shown(commandLine), kRunTitle, false, true); }

bool isWindowsProgram(const QString& name) {
    static const QRegularExpression re(QStringLiteral("\\.(EXE|COM|BAT|PIF)$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString fileNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u':')));
    return path.mid(cut + 1);
}

// "http:", "mailto:" and the like; a drive letter is no scheme.
QString urlScheme(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The native file behind a located program, or empty.
QString nativeProgram(Runtime& rt, const QString& program, const QString& located) {
    if (program.startsWith(u'/')) return QFileInfo::exists(program) ? program : QString();
    const QString native = rt.paths().toNative(located);
    if (!native.isEmpty() && QFileInfo::exists(native)) return native;
    // A bare name the Windows lookup did not find: the Linux PATH.
    if (!program.contains(u'\\') && !program.contains(u':')) return FindOnPath(program);
    return QString();
}

// Waits for the child with window messages flowing. A stop request or the
// program's end ends the wait, never the child.
void waitForProgram(Runtime& rt, pid_t pid) {
    ProgramWait wait(pid);
    LetMessagesThrough(rt);
    auto interrupted = [&] { return rt.run.stop || rt.run.ended || StopRequested(); };
    if (!QCoreApplication::instance()) {
        while (!wait.ended() && !interrupted()) {
            pollfd p{wait.fd(), POLLIN, 0};
            if (wait.fd() >= 0) ::poll(&p, 1, 100);
            else ::poll(nullptr, 0, 100);
            PollWithoutApplication();
        }
        return;
    }
    // The descriptor wakes the loop the moment the child ends; the timer is
    // for systems without one.
    std::unique_ptr<QSocketNotifier> notifier;
    if (wait.fd() >= 0) notifier = std::make_unique<QSocketNotifier>(wait.fd(), QSocketNotifier::Read);
    QTimer tick;
    tick.start(wait.fd() >= 0 ? 1000 : 100);
    while (!wait.ended() && !interrupted()) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// D: the desktop's default application for the file or URL; nothing is
// reported.
void openDocument(Runtime& rt, const QString& located) {
    const QString scheme = urlScheme(located);
    const bool url = scheme.size() > 1;
    const QString target = url ? located : rt.paths().toNative(located);
    if (target.isEmpty()) return;
    const QString type = url ? QStringLiteral("x-scheme-handler/") + scheme
                             : (QFileInfo(target).isDir() ? QStringLiteral("inode/directory") : MimeTypeOfFile(target));
    if (auto app = DefaultApplication(type)) LaunchApplication(*app, target);
}

// 4: program and parameters|options
int cmdRun(Runtime& rt, const QString& arg) {
    QString part = arg;
    const QString options = SplitAtFirst(part, QStringLiteral("|"), true);
    part = TrimBlanks(part);
    if (part.isEmpty()) {
        ReportWarning(rt, QStringLiteral("Keine Datei angegeben"), QStringLiteral("bei Ausführung"), false);
        return 0;
    }
    const RunOptions o = ParseRunOptions(options);
    if (part.size() > kMaxCommandLine) {
        SetError(rt, 5, QStringLiteral("Befehlszeile zu lang (höchstens %1 Zeichen)").arg(kMaxCommandLine));
        reportRun(rt, part);
        return 0;
    }

    QString program = part;
    const QString parameters = SplitLine1(program, u' ');
    StripQuotes(program);
    // A URL is no file to look for.
    const QString located = urlScheme(program).isEmpty() ? LocateFile(rt, program) : program;
    if (o.document) {
        openDocument(rt, located);
        rt.error.clear();
        return 0;
    }
    const QString commandLine = u'"' + located + QStringLiteral("\" ") + TrimBlanks(parameters);
    const SplitArguments params = SplitWindowsArguments(TrimBlanks(parameters));
    if (!params.ok()) {
        SetError(rt, 5, params.error == SplitError::OpenQuote ? QStringLiteral("Anführungszeichen nicht geschlossen")
                                                              : QStringLiteral("Befehlszeile zu lang"));
        reportRun(rt, commandLine);
        return 0;
    }

    QStringList argv;
    if (const auto mapped = MappedProgram(rt, program)) {
        argv = *mapped;
        if (argv.front().isEmpty()) {
            SetError(rt, 53);
            reportRun(rt, commandLine);
            return 0;
        }
    } else if (isWindowsProgram(program)) {
        SetError(rt, 53, QStringLiteral("Windows-Programm ohne Eintrag in [Programs] der Brenko.INI"));
        reportRun(rt, commandLine);
        return 0;
    } else {
        const QString native = nativeProgram(rt, program, located);
        if (native.isEmpty()) {
            SetError(rt, 53);
            reportRun(rt, commandLine);
            return 0;
        }
        argv << native;
    }
    argv << params.words;

    StartedProgram started = StartProgram(argv);
    if (!started.ok() && started.error != ENOENT) {
        // No program (a document, a file without the right to run): its
        // type's default application, with the file and the parameters.
        const QString file = argv.front();
        if (auto app = DefaultApplication(QFileInfo(file).isDir() ? QStringLiteral("inode/directory")
                                                                   : MimeTypeOfFile(file))) {
            QStringList viaApp = ExecArguments(*app, file);
            viaApp << params.words;
            const StartedProgram second = StartProgram(viaApp);
            if (second.ok() || second.error == ENOENT) started = second;
        }
    }
    if (!started.ok()) {
        SetErrorFromErrno(rt, started.error);
        reportRun(rt, commandLine);
        return 0;
    }
    if (rt.services.showProgramWindow) rt.services.showProgramWindow(started.pid, o.showMode);
    if (o.wait) waitForProgram(rt, started.pid);
    else ReleaseProgram(started.pid);
    return 0;
}

// 21: question|letters
int cmdShutdown(Runtime& rt, const QString& arg) {
    QString question = arg;
    const QString letters = SplitLineO(question, true);
    if (!question.isEmpty()) {
        DefaultPointer pointer(rt.windowSystem());
        const int answer =
            rt.dialogs().message(MessageRequest{question, QStringLiteral("Wirklich?"), Icon::Question, Buttons::OkCancel});
        if (answer != kOk) return 0;
    }
    const SystemAction action = ShutdownAction(letters);
    const bool suspend = action == SystemAction::Suspend || action == SystemAction::Hibernate;
    SystemResult result{true, QString()};
    const bool act = !rt.options.batch || SettingValue(rt, QStringLiteral("System"), QStringLiteral("Shutdown")) == u"1";
    if (rt.options.batch)
        rt.dialogs().report(QStringLiteral("{\"kind\":\"system\",\"text\":") + jsonQuote(SystemActionName(action)) + u'}');
    if (act) result = rt.services.systemControl->perform(action);
    if (!result.ok) {
        // The machine keeps running, and so does the script.
        if (suspend) SetError(rt, 5, QStringLiteral("Standby/Ruhezustand nicht möglich"));
        else SetError(rt, 70, result.message);
        ReportError(rt, suspend ? QStringLiteral("Standby/Ruhezustand nicht möglich") : result.message, kShutdownTitle,
                    false, true);
        rt.error.clear();
        return 0;
    }
    rt.run.endReason = kEndScript;
    EndProgram(rt, 0);
    return 0;
}

}  // namespace

std::optional<QStringList> MappedProgram(Runtime& rt, const QString& program) {
    const auto mapped = SettingValue(rt, QStringLiteral("Programs"), fileNameOf(program));
    if (!mapped || mapped->isEmpty()) return std::nullopt;
    QStringList words = SplitWindowsArguments(*mapped).words;
    if (words.isEmpty()) words << QString();
    if (!words.front().startsWith(u'/')) words.front() = FindOnPath(words.front());
    return words;
}

RunOptions ParseRunOptions(const QString& options) {
    RunOptions o;
    bool maximised = false, minimised = false, focus = false;
    for (QChar c : options) {
        switch (c.toUpper().unicode()) {
        case 'A': maximised = true; break;
        case 'I': minimised = true; break;
        case 'F': focus = true; break;
        case 'D': o.document = true; break;
        case 'W': o.wait = true; break;
        default: break;
        }
    }
    o.showMode = minimised ? 6 : maximised ? 3 : 4;
    if (focus) o.showMode = o.showMode == 4 ? 1 : o.showMode == 6 ? 2 : o.showMode;
    return o;
}

SystemAction ShutdownAction(const QString& letters) {
    // Capital letters only; the later one in R, B, S, H wins.
    if (letters.contains(u'H')) return SystemAction::Hibernate;
    if (letters.contains(u'S')) return SystemAction::Suspend;
    if (letters.contains(u'B')) return SystemAction::Reboot;
    if (letters.contains(u'R')) return SystemAction::Logoff;
    return SystemAction::PowerOff;
}

void registerProgramCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Run, cmdRun, ArgPrep::Substitute},             // run a program or open a document
        {CommandId::Shutdown, cmdShutdown, ArgPrep::Substitute},   // log off, shut down, restart, suspend
    };
    table.add(kRows);
}

}  // namespace brenko
