/*
 * Splits a Windows-style command line into words, starts the program with posix_spawn, and looks
 * after the child. A started pid goes either to a ProgramWait, which checks with a non-blocking
 * waitpid and offers a pidfd to wait on, or to ReleaseProgram, whose detached thread blocks in
 * waitpid. ProgramWait's destructor passes a child it has not yet reaped to ReleaseProgram.
 */
#include "platform/ProgramStart.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <algorithm>
#include <climits>
#include <pthread.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brenko {

SplitArguments SplitWindowsArguments(QStringView line) {
    SplitArguments out;
    if (line.size() > kMaxCommandLine) {
        out.error = SplitError::TooLong;
        return out;
    }
    QString cur;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line[i];
        // A run of n backslashes is taken whole. Before a quote, n = 3 gives one backslash and a
        // literal quote, and n = 2 gives one backslash with the quote left to open or close a
        // group; elsewhere all n stay, as in a path.
        if (c == u'\\') {
            qsizetype n = 0;
            while (i + n < line.size() && line[i + n] == u'\\') ++n;
            inWord = true;
            if (i + n < line.size() && line[i + n] == u'"') {
                cur += QString(n / 2, u'\\');
                if (n % 2) {
                    cur += u'"';
                    i += n + 1;
                } else {
                    i += n;   // the quote groups; taken below
                }
            } else {
                cur += QString(n, u'\\');
                i += n;
            }
            continue;
        }
        if (c == u'"') {
            inWord = true;
            // Inside a group a doubled quote is one quote character and the group stays open: the
            // input "a""b" gives a"b.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        // inWord tells an empty quoted word from no word: "" between blanks yields an empty
        // argument, while extra blanks yield nothing.
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord) out.words << cur;
            cur.clear();
            inWord = false;
            ++i;
            continue;
        }
        cur += c;
        inWord = true;
        ++i;
    }
    // An open group discards the words already gathered, so no partial split is returned.
    if (quoted) {
        out.error = SplitError::OpenQuote;
        out.words.clear();
        return out;
    }
    if (inWord) out.words << cur;
    return out;
}

namespace {

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    return -1;
}

}  // namespace

StartedProgram StartProgram(const QStringList& argv) {
    StartedProgram r;
    if (argv.isEmpty() || argv.front().isEmpty()) {
        r.error = ENOENT;
        return r;
    }
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(argv.size()));
    // bytes owns the encoded strings and args only points into them, so bytes must live until
    // posix_spawn returns.
    for (const QString& a : argv) bytes.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& b : bytes) args.push_back(b.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // adddup2 takes the old descriptor first: 2 is copied onto 1.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // SIGKILL and SIGSTOP cannot have their handling changed, so they are taken out of the set
    // reset to default.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // args.front() is used as a path with no PATH search; a failure comes back as the return
    // value, not in errno.
    const int err = posix_spawn(&pid, args.front(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        r.error = err;
        return r;
    }
    r.pid = pid;
    return r;
}

ProgramWait::ProgramWait(pid_t pid) : pid_(pid), fd_(openPidFd(pid)) {}

ProgramWait::~ProgramWait() {
    if (fd_ >= 0) ::close(fd_);
    // ended() reaps a child that has just ended, so only one still running is passed to a thread.
    if (!ended()) ReleaseProgram(pid_);
}

bool ProgramWait::ended() {
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // Gone (ECHILD: someone else collected it) counts as ended.
    ended_ = r == pid_ || r < 0;
    return ended_;
}

void ReleaseProgram(pid_t pid) {
    if (pid <= 0) return;
    // One small thread per child that runs on: it blocks in waitpid and
    // collects the child when it ends; its stack is the least there is, so
    // that thousands of running children cost little.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max<size_t>(PTHREAD_STACK_MIN, 64 * 1024));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int err = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            // The pid travels as an integer in the void* argument, so the detached thread holds
            // nothing that points into this call's frame.
            const pid_t child = pid_t(reinterpret_cast<intptr_t>(arg));
            int status = 0;
            // Only EINTR repeats the wait; any other failure, such as ECHILD, ends the thread.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return nullptr;
        },
        reinterpret_cast<void*>(intptr_t(pid)));
    pthread_attr_destroy(&attr);
    // Without a thread to spare the child stays a zombie until we end, which
    // is harmless; it still runs on.
    (void)err;
}

QString FindOnPath(const QString& name) {
    // A name with a slash is a path, not a program to look up, so it yields empty.
    if (name.isEmpty() || name.contains(u'/')) return QString();
    return QStandardPaths::findExecutable(name);
}

}  // namespace brenko
