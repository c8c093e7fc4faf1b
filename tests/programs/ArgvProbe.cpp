// A program the tests start: it writes what it was started with to the file
// that BRENKO_PROBE_OUT names, one item a line: "pid N", "sid N", "cwd DIR",
// "stdin ..." (what standard input is), "fd N" for each open descriptor,
// "ignored N" and "blocked N" for each signal ignored or blocked, then
// "arg X" for each argument.
// BRENKO_PROBE_SLEEP_MS waits that long first; the file is written to a
// temporary name and renamed, so that a reader sees all of it or nothing.
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("BRENKO_PROBE_OUT");
    if (!out) return 2;
    if (const char* ms = std::getenv("BRENKO_PROBE_SLEEP_MS")) {
        const long n = std::atol(ms);
        timespec t{n / 1000, (n % 1000) * 1000000};
        nanosleep(&t, nullptr);
    }
    const std::string tmp = std::string(out) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 3;
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    struct stat in {};
    const char* stdinKind = fstat(0, &in) != 0 ? "closed" : S_ISCHR(in.st_mode) ? "chr" : S_ISFIFO(in.st_mode) ? "fifo" : "other";
    std::fprintf(f, "pid %d\nsid %d\ncwd %s\nstdin %s\n", int(getpid()), int(getsid(0)), cwd, stdinKind);
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d), file = fileno(f);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const int fd = std::atoi(e->d_name);
            if (fd != own && fd != file) std::fprintf(f, "fd %d\n", fd);
        }
        closedir(d);
    }
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int sig = 1; sig < 32; ++sig) {
        struct sigaction sa {};
        if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) std::fprintf(f, "ignored %d\n", sig);
        if (sigismember(&blocked, sig) == 1) std::fprintf(f, "blocked %d\n", sig);
    }
    for (int i = 1; i < argc; ++i) std::fprintf(f, "arg %s\n", argv[i]);
    std::fclose(f);
    std::rename(tmp.c_str(), out);
    // Something on standard output: the runtime's own output must not see it.
    std::printf("probe output\n");
    return 0;
}
