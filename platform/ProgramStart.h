// Starting other programs. Scripts write a command line in the Windows form;
// here it becomes an argument list and a process of its own, never a shell
// command: a script that wants a shell names it ("/bin/sh -c ...").
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <sys/types.h>

namespace brenko {

// The longest command line a script may hand over (characters), as the
// Windows command line had its bound.
inline constexpr qsizetype kMaxCommandLine = 32767;

// Why a command line could not be split.
enum class SplitError { None, TooLong, OpenQuote };

struct SplitArguments {
    QStringList words;
    SplitError error = SplitError::None;
    bool ok() const { return error == SplitError::None; }
};

// The words of a command line by the Windows rules: blanks and tabs
// separate, double quotes group (the quotes themselves are dropped), "\""
// is a quote character, 2n backslashes before a quote are n backslashes and
// the quote groups, 2n+1 are n and a quote character; "" inside a group is
// one quote character. Other backslashes are plain characters (paths).
// A line over kMaxCommandLine or a group left open is refused.
SplitArguments SplitWindowsArguments(QStringView line);

// A child process that has been started.
struct StartedProgram {
    pid_t pid = -1;
    int error = 0;   // errno of a failed start (ENOENT, EACCES, ENOEXEC, ...)
    bool ok() const { return pid > 0; }
};

// Starts argv[0] (a path) with the words as its arguments: no shell, no
// search on PATH, standard input from /dev/null, standard output and error
// to our standard error (our standard output may be a JSON stream), a
// session of its own so that it outlives us and our terminal, default
// signal handling, and none of our file descriptors besides 0 to 2.
// Ends at once; the child is either handed to WaitForProgram or left to be
// reaped in the background (ReleaseProgram), never left a zombie.
StartedProgram StartProgram(const QStringList& argv);

// Waits for a started child: ended() tells whether it has ended (reaping
// it), fd() is a descriptor that becomes readable when it ends (-1 where the
// system offers none: then poll ended()). A child still running when the
// object goes is released to the background reaper; it goes on running.
class ProgramWait {
public:
    explicit ProgramWait(pid_t pid);
    ~ProgramWait();
    ProgramWait(const ProgramWait&) = delete;
    ProgramWait& operator=(const ProgramWait&) = delete;
    bool ended();
    int fd() const { return fd_; }

private:
    pid_t pid_;
    int fd_ = -1;
    bool ended_ = false;
};

// Leaves a running child to a background reaper: it runs on and is collected
// when it ends.
void ReleaseProgram(pid_t pid);

// The full path of a program found in the Linux PATH, or empty.
QString FindOnPath(const QString& name);

}  // namespace brenko
