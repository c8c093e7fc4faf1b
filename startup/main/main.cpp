// brenko: runs one script. See README for the command line.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/Application.h"
#include "platform/InputFile.h"
#include "platform/LazyServices.h"
#include "startup/CommandLine.h"
#include "startup/Settings.h"
#include "core/ProgramEnd.h"
#include "startup/Startup.h"
#include "startup/WindowModule.h"

using namespace brenko;

namespace {

const char* kUsage =
    "Usage: brenko [--batch] [--answer LIST] [--play FILE] [--record FILE] [--trace] [--no-plans]\n"
    "              [SCRIPT] [PARAMETERS...]\n"
    "       brenko --help | --version\n"
    "\n"
    "  --batch         show no dialogs; write each as a JSON line and answer it at once\n"
    "  --answer LIST   answers for the dialogs, in order: 1..7, text:..., cancel\n"
    "  --play FILE     act as the user with the actions in FILE, then close the windows\n"
    "  --record FILE   write what the user does in the windows to FILE, as actions for --play\n"
    "  --trace         write every executed line to standard error\n"
    "  --no-plans      run every line from its text (no line plans; slower, same results)\n"
    "\n"
    "Environment: BRENKO_BATCH=1, BRENKO_ANSWER=LIST, BRENKO_PLAY=FILE, BRENKO_RECORD=FILE, BRENKO_TRACE=1,\n"
    "             BRENKO_NO_PLANS=1, BRENKO_PREFIX, BRENKO_SCREEN=WIDTHxHEIGHT@DPI.\n";

int gSignalPipe[2] = {-1, -1};

void onTerminate(int) {
    // Long work (a load, a picture being played) sees this at its next
    // chunk and gives up, so that the event loop gets to end the program.
    RequestStop();
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &b, 1);
}

// SIGTERM is the system shutting down: the program ends as it does when
// Windows closes the last window (end reason 3, with "Programm_Abbruch").
void takeTermination(Runtime& rt) {
    char b;
    bool signalled = false;
    while (::read(gSignalPipe[0], &b, 1) > 0) signalled = true;
    if (!signalled) return;
    // The event loop has control again: what was interrupted is over,
    // and the handlers of the program end may read files again.
    ClearStopRequest();
    if (rt.run.ended) return;
    rt.run.endReason = 3;
    EndProgram(rt, 1);
}

// Served by the event loop once there is one, until then at the periodic
// point between lines.
void watchTermination(Runtime& rt) {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    AddPollWithoutApplication([&rt] { takeTermination(rt); });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

void notifyTermination(Runtime& rt) {
    if (gSignalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&rt] { takeTermination(rt); });
}

int gArgc = 0;
char** gArgv = nullptr;

bool envOn(const char* name) {
    QByteArray v = qgetenv(name);
    return !v.isEmpty() && v != "0";
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString executable = QFileInfo(QString::fromLocal8Bit("/proc/self/exe")).canonicalFilePath();

    // A copy of the runtime with an appended script: the whole command line
    // belongs to the script, so our own options come only from the environment.
    const QString carrier = FindAppendedScript(executable);
    const bool appended = !carrier.isEmpty() && ReadTrailer(carrier).present;
    LaunchOptions opts = ParseLaunchOptions(args, !appended);
    if (!opts.error.isEmpty()) {
        std::fprintf(stderr, "brenko: %s\n%s", opts.error.toLocal8Bit().constData(), kUsage);
        return kExitUsage;
    }
    if (opts.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("brenko %s\n", BRENKO_VERSION);
        return 0;
    }
    if (envOn("BRENKO_BATCH")) opts.batch = true;
    if (envOn("BRENKO_TRACE")) opts.trace = true;
    if (envOn("BRENKO_NO_PLANS")) opts.noPlans = true;
    if (!qEnvironmentVariableIsEmpty("BRENKO_ANSWER")) {
        auto more = parseAnswerList(qEnvironmentVariable("BRENKO_ANSWER"));
        if (!more) {
            std::fprintf(stderr, "brenko: BRENKO_ANSWER: bad list\n");
            return kExitUsage;
        }
        opts.answers.insert(opts.answers.begin(), more->begin(), more->end());
    }
    if (opts.play.isEmpty()) opts.play = qEnvironmentVariable("BRENKO_PLAY");
    if (opts.record.isEmpty()) opts.record = qEnvironmentVariable("BRENKO_RECORD");
    // Without a display nobody could answer a dialog: run unattended.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        opts.batch = true;
    }

    // Qt wants a private runtime directory; make the one it would pick, quietly.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(dir.constData(), 0700);
        struct stat st;
        if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            ::chmod(dir.constData(), 0700);
            qputenv("XDG_RUNTIME_DIR", dir);
        }
    }

    // Qt's offscreen screen takes the size and dpi the runtime measures with,
    // so that both agree.
    bool invalidScreen = false;
    const ScreenMetrics screen = ScreenFromEnvironment(&invalidScreen).value_or(ScreenMetrics{});
    if (invalidScreen)
        std::fprintf(stderr, "brenko: BRENKO_SCREEN: expected WIDTHxHEIGHT@DPI, using %dx%d@%g\n", screen.widthPx,
                     screen.heightPx, screen.dpi);

    // Made when the script first needs it (a window, a dialog on screen, a
    // timer), with the window layers: a script that shows nothing runs
    // without the window system.
    gArgc = argc;
    gArgv = argv;
    // The application outlives the runtime and goes at the end as it came
    // (handing the clipboard on, closing the windows).
    struct ApplicationEnd {
        ~ApplicationEnd() { delete QCoreApplication::instance(); }
    } applicationEnd;
    Runtime rt;
    InstallSubsystemsOnDemand(rt, &gArgc, gArgv, screen);
    WhenApplicationMade([&rt] { notifyTermination(rt); });
    rt.options.batch = opts.batch;
    rt.options.trace = opts.trace;
    rt.options.plans = !opts.noPlans;
    rt.options.eagerPlans = envOn("BRENKO_EAGER_PLANS");
    rt.services.runtimeFile = executable;
    rt.services.runtimeDir = rt.paths().toWindows(QFileInfo(executable).absolutePath());
    if (!rt.services.runtimeDir.endsWith(u'\\')) rt.services.runtimeDir += u'\\';
    ApplyRuntimeSettings(rt);
    if (opts.batch) rt.services.dialogs = std::make_unique<BatchDialogs>(std::move(opts.answers));
    else rt.services.dialogs = std::make_unique<LazyDialogs>([&rt] { return WindowModule().makeDialogs(rt.services.screen); });
    rt.options.terminate = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    watchTermination(rt);
    if (!opts.play.isEmpty()) {
        QString why;
        auto player = WindowModule().makePlayer(opts.play, &why);
        if (!player) {
            std::fprintf(stderr, "brenko: --play %s: %s\n", opts.play.toLocal8Bit().constData(), why.toLocal8Bit().constData());
            return kExitUsage;
        }
        rt.user = std::move(player);
    }

    // Made before the script runs, so that what the user does while it
    // starts is recorded too; it lives until the program ends.
    std::shared_ptr<void> recorder;
    if (!opts.record.isEmpty()) {
        QString why;
        recorder = WindowModule().makeRecorder(rt, opts.record, &why);
        if (!recorder) {
            std::fprintf(stderr, "brenko: --record %s: %s\n", opts.record.toLocal8Bit().constData(), why.toLocal8Bit().constData());
            return kExitUsage;
        }
    }

    const QString commandLine = appended ? JoinArguments(args) : opts.scriptCommandLine;
    // The executor and the timers guard their own steps; this is the last
    // edge, so that nothing a script does ends in abort() without clean-up.
    try {
        int status = StartRuntime(rt, StartInfo{commandLine, executable});
        if (status >= 0) {
            std::fflush(nullptr);
            return status;
        }
        // The script waits for events; the program ends through EndProgram.
        WaitForUser(rt, [] { return false; });
        std::fflush(nullptr);
        return ExitStatus(rt);
    } catch (const std::bad_alloc&) {
    } catch (const TextTooLong&) {
    }
    EndOutOfMemory(rt);
    return kExitExhausted;
}
