/*
 * Runs another program through fork and execve and turns its end into one number. The child
 * redirects its three streams and sets its file limit before the exec; a failure in any of these
 * steps ends it with 127, which the parent learns through waitchild. runchild joins start and
 * wait, passing input and output through files.
 */
#include "support/child.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// In the child, between fork and exec: only calls that are safe there.
bool redirect(const ChildStream &s, int target, int flags)
{
    int fd = s.fd;
    if (!s.path.empty())
        fd = ::open(s.path.c_str(), flags, 0600);
    // With neither path nor descriptor the child keeps the inherited stream, which counts as
    // success; a failed open does not.
    if (fd < 0)
        return s.path.empty();
    return fd == target || ::dup2(fd, target) == target;
}

} // namespace

pid_t startchild(const std::string &program, const std::vector<std::string> &args, const ChildSetup &setup)
{
    // Everything the child needs is built before the fork.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    constexpr int OUTPUT = O_WRONLY | O_CREAT | O_TRUNC;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!redirect(setup.in, 0, O_RDONLY) || !redirect(setup.out, 1, OUTPUT) ||
            !redirect(setup.err, 2, OUTPUT))
            ::_exit(127);
        if (setup.fileLimit != 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers or raises the soft limit alone; the hard one stays as just read, so a value
            // above it makes setrlimit fail.
            limit.rlim_cur = setup.fileLimit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno);
        return -1;
    }
    return pid;
}

int waitchild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            return -1;
        }
    // A child killed by signal 9 gives 137, the same number as an exit with 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Finished runchild(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                  const std::string &input, rlim_t fileLimit)
{
    ChildSetup setup;
    setup.in.path = dir + "/child.in";
    setup.out.path = dir + "/child.out";
    setup.err.path = dir + "/child.err";
    setup.fileLimit = fileLimit;
    // Written in full before the start, so the child finds end of file after the input.
    writefile(setup.in.path, input);
    Finished r;
    const pid_t pid = startchild(program, args, setup);
    if (pid < 0)
        return r;
    r.status = waitchild(pid);
    r.out = readfile(setup.out.path);
    r.err = readfile(setup.err.path);
    return r;
}
