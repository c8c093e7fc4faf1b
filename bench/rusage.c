/* Runs a command RUNS times and prints, per run, its CPU time (user +
 * system, ms) and peak RSS (KB) as the kernel counts them for the child
 * alone. Started from this small process, the child's peak RSS is not
 * inflated by a large parent's pages before exec, as it is when a script
 * interpreter forks it.
 *   rusage RUNS COMMAND [ARGS...]   (output of the command goes to /dev/null) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: rusage RUNS COMMAND [ARGS...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    for (int i = 0; i < runs; ++i) {
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            const int fd = open("/dev/null", O_WRONLY);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        int status;
        struct rusage ru;
        if (wait4(pid, &status, 0, &ru) < 0) return 1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
            fprintf(stderr, "rusage: cannot run %s\n", argv[2]);
            return 1;
        }
        const double ms = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                          (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
        printf("%.3f %ld\n", ms, ru.ru_maxrss);
    }
    return 0;
}
