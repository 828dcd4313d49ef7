/*
 * Starts the opener as a grandchild in a new session: the child only forks and exits, so waiting
 * for it reaps it at once and the grandchild is no longer this process's child. A close-on-exec
 * pipe shows whether exec worked: a successful exec closes the grandchild's write end, while a
 * failed one sends errno through it.
 */
#include "platform/os/Shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/Files.h"

namespace tv {

bool ShellOpen(const std::string& path) {
    if (!FileExists(path)) return false;
    const char* env = std::getenv("TV_SHELL_OPEN");
    const std::string opener = env && *env ? env : "xdg-open";
    // The grandchild reports a failed exec through the pipe; a successful exec closes it.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        const pid_t grandchild = fork();
        // Exit status 1 marks a failed second fork, which makes the final check false.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp(opener.c_str(), opener.c_str(), path.c_str(), static_cast<char*>(nullptr));
        const int error = errno;
        (void)!write(fds[1], &error, sizeof error);
        _exit(127);
    }
    // The parent's own write end must go, or read would wait forever for end of file.
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace tv
