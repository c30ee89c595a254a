// Test support: a program (tavro-cli, srec_cat) started in a child process
// with its standard streams taken from files or descriptors, and waited
// for. The child inherits the environment, so a FreshTmpdir made before the
// start is its TMPDIR. For tests only.
#pragma once

#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// Where one standard stream of the child comes from or goes to: the file at
// `path` (opened for reading as input, created or emptied as output), else
// descriptor `fd`, else the test's own stream.
struct ChildStream {
    std::string path;
    int fd = -1;
};

struct ChildSetup {
    ChildStream in{"/dev/null"}, out, err;
    rlim_t fileLimit = 0; // nonzero: the child's file size limit in bytes
};

// Starts `program` with `args`; the child's process id, or -1 after a test
// failure when it cannot be started.
pid_t startchild(const std::string &program, const std::vector<std::string> &args, const ChildSetup &setup);

// Waits for the child to end: its exit status, or 128 + the signal that
// ended it.
int waitchild(pid_t pid);

struct Finished {
    int status = -1; // as waitchild returns it
    std::string out, err;
};

// Runs `program` to its end with `input` on its standard input and its
// standard output and error kept in files in `dir`.
Finished runchild(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                  const std::string &input = "", rlim_t fileLimit = 0);
