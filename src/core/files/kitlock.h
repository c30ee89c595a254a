// The lock that makes one kit at a time the user of a memory image.
//
// Every front end (the window, tavro-cli) takes it before the image is
// loaded and keeps it until the image has been saved for the last time. It
// is an flock on a small file beside the image, so the system drops it when
// its holder ends in any way, a crash or kill -9 included. The file holds
// the holder's process id and program name, for the message of the kit that
// finds it taken. Qt-free; used by the front ends.
#pragma once

#include <string>

class KitLock {
public:
    enum Outcome {
        Held,    // this process holds the lock now
        Busy,    // another kit holds it: see holderPid() and holderProgram()
        Refused, // the lock file cannot be used: see reason()
    };

    // The file's name beside the image.
    static constexpr const char *FILENAME = "Tavro.lock";

    KitLock() = default;
    ~KitLock();
    KitLock(const KitLock &) = delete;
    KitLock &operator=(const KitLock &) = delete;

    // Tries once to take the lock in `dir` (with its trailing separator) for
    // the program called `name` (what a waiting user is told). The file is created
    // owner-only; a symbolic link, a file that is not regular or that
    // belongs to someone else is refused, as for the image.
    Outcome acquire(const std::string &dir, const std::string &name);
    // Lets go of the lock (also done by the destructor).
    void release();

    bool held() const { return fd >= 0; }
    const std::string &path() const { return file; }
    long holderPid() const { return pid; }
    const std::string &holderProgram() const { return program; }
    const std::string &reason() const { return why; }

private:
    void readHolder(int other);

    int fd = -1;
    std::string file;
    long pid = 0;
    std::string program;
    std::string why;
};
