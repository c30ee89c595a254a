// Grading many submissions: listing them, grading one here, and the pool
// of worker processes that grades them all. The parent hands each worker
// the index of one submission at a time over a socket and gets its result
// back as bytes; it keeps the results in the list's order.
#include "grade/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool hexaddress(const std::string &text, std::uint16_t &out)
{
    // Checking the length and digits first keeps std::stoul from taking a sign or leading blanks,
    // or from throwing. Four digits give at most FFFF, so the cast loses nothing.
    if (text.size() != 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
    return true;
}

// A path that stat cannot reach counts as no folder, so listsubmissions goes on to treat it as a
// file.
bool isfolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last part of a path, without the slashes that may end it.
std::string lastpart(std::string path)
{
    // fs::path gives an empty filename for "work/", so the slashes at the end go first and the
    // result is "work".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return fs::path(path).filename().string();
}

// Gives every submission a name of its own: its file's name without the
// extension; where two share that, their file names; where those are
// shared too, their paths as given.
void namesubmissions(std::vector<Submission> &subs)
{
    // Both counts are complete before a name changes; renaming while counting would make the
    // second of two equal names look unique.
    std::map<std::string, int> stems, files;
    for (const Submission &s : subs) {
        ++stems[s.name];
        ++files[lastpart(s.path)];
    }
    for (Submission &s : subs) {
        if (stems[s.name] < 2)
            continue;
        // For example, a/x.asm and b/x.hex become "x.asm" and "x.hex", while a/x.asm and b/x.asm
        // keep their whole paths.
        s.name = files[lastpart(s.path)] < 2 ? lastpart(s.path) : s.path;
    }
}

// Byte writer and reader of the results the workers send.
class Encoder {
public:
    // Numbers go out in the host's own byte order and width, which suits bytes passed between a
    // process and its own forks.
    void number(std::uint64_t v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void real(double v)
    {
        // The bit pattern is sent rather than a decimal text, so a score comes back exactly as it
        // was.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        number(bits);
    }
    void text(const std::string &s)
    {
        // The length goes first, so the text may hold any byte: "ab" becomes eight bytes holding
        // 2, then the two letters.
        number(s.size());
        bytes += s;
    }
    void texts(const std::vector<std::string> &list)
    {
        number(list.size());
        for (const std::string &s : list)
            text(s);
    }
    std::string bytes;
};

// Takes values back in the order the Encoder wrote them; a read that the remaining bytes cannot
// satisfy returns false. It keeps a reference, so the string must outlive it.
class Decoder {
public:
    explicit Decoder(const std::string &from)
        : data(from)
    {}
    bool number(std::uint64_t &v)
    {
        // `at` never passes the end of the data, so this subtraction cannot wrap around.
        if (data.size() - at < sizeof v)
            return false;
        std::memcpy(&v, data.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
    bool real(double &v)
    {
        std::uint64_t bits = 0;
        if (!number(bits))
            return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool text(std::string &s)
    {
        std::uint64_t n = 0;
        // The length is compared with what is left, because adding a huge `n` to `at` could
        // overflow and pass the test.
        if (!number(n) || data.size() - at < n)
            return false;
        s.assign(data, at, n);
        at += n;
        return true;
    }
    bool texts(std::vector<std::string> &list)
    {
        std::uint64_t n = 0;
        // Each text takes at least eight bytes for its length, so a count above the total size is
        // false; it is refused before resize would allocate for it.
        if (!number(n) || n > data.size())
            return false;
        list.resize(n);
        for (std::string &s : list)
            if (!text(s))
                return false;
        return true;
    }
    bool done() const { return at == data.size(); }

private:
    const std::string &data;
    std::size_t at = 0;
};

// Passes all of `size` bytes from or to `p` through `call` (a send or a
// recv of the bytes it is given), trying again where a signal cut it
// short; false at the end of the stream or an error.
template <typename Byte, typename Call>
bool allbytes(Byte *p, std::size_t size, Call call)
{
    // A stream socket may pass fewer bytes than asked for: of 100 bytes, a call that moves 60
    // leaves the loop to ask for the other 40.
    while (size > 0) {
        const ssize_t n = call(p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sends all of `size` bytes, or false.
bool sendall(int fd, const void *data, std::size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed socket into an error return; otherwise SIGPIPE would
    // by default kill the parent when a worker has gone.
    return allbytes(static_cast<const char *>(data), size,
                    [fd](const char *p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

// Reads exactly `size` bytes; false at the end of the stream or an error.
bool recvall(int fd, void *data, std::size_t size)
{
    return allbytes(static_cast<char *>(data), size,
                    [fd](char *p, std::size_t n) { return ::recv(fd, p, n, 0); });
}

// A worker's message: the submission's index and the result's length, then
// the result.
struct Header {
    // The header crosses the socket as raw memory, since both ends are the same program with the
    // same layout. A result of 300 bytes travels as 16 bytes of header and then the 300.
    std::uint64_t index;
    std::uint64_t size;
};

// The worker: grades the submission of each index it is sent until the
// parent closes its end.
[[noreturn]] void workerloop(int fd, const std::vector<Submission> &subs, const CaseFile &file,
                             const std::string &traceDir)
{
    std::uint64_t index = 0;
    // The parent's shutdown of its sending side makes this read fail, which is the normal way out
    // of the loop.
    while (recvall(fd, &index, sizeof index)) {
        // _exit skips the exit handlers and the stdio buffers copied by fork, so output the parent
        // had pending is not written twice.
        if (index >= subs.size())
            ::_exit(1);
        const std::string bytes = encoderesult(gradesubmission(subs[index], file, traceDir));
        const Header h{index, bytes.size()};
        if (!sendall(fd, &h, sizeof h) || !sendall(fd, bytes.data(), bytes.size()))
            ::_exit(1);
    }
    ::_exit(0);
}

// A slot for one process at a time: `fd` is -1 while none runs, and start fills the slot again
// after a process ends.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::int64_t job = -1; // the index it grades now, or -1
    std::string inbox;     // bytes received and not yet taken
};

// What the parent knows of the pool.
class Pool {
public:
    Pool(const std::vector<Submission> &list, const CaseFile &cases, const std::string &dir)
        : subs(list)
        , file(cases)
        , traceDir(dir)
        , results(list.size())
    {}

    std::vector<SubmissionResult> run(unsigned count);

private:
    bool start(Worker &w);
    void assign(Worker &w);
    void take(Worker &w);
    void ended(Worker &w);

    // The three references belong to the caller of gradeall and must outlive the pool.
    const std::vector<Submission> &subs;
    const CaseFile &file;
    const std::string &traceDir;
    // An empty entry means that no usable result has arrived; run grades those submissions itself
    // at the end.
    std::vector<std::optional<SubmissionResult>> results;
    std::vector<Worker> workers;
    // The first submission not yet handed out. It only grows, so no index goes to two workers.
    std::size_t next = 0;
};

// Forks a worker joined to the parent by a socket pair. On failure the slot keeps its `fd` of -1,
// so run does not wait for it.
bool Pool::start(Worker &w)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only its own end of its own socket stays open, so each worker's
        // end is seen when that worker ends.
        ::close(fds[0]);
        // This is the fork's own copy of the list, so closing these descriptors leaves the
        // parent's open.
        for (const Worker &other : workers)
            if (other.fd >= 0)
                ::close(other.fd);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
        // workerloop does not return, so the child cannot fall through into the parent's code
        // below.
        workerloop(fds[1], subs, file, traceDir);
    }
    ::close(fds[1]);
    w.pid = pid;
    w.fd = fds[0];
    w.job = -1;
    w.inbox.clear();
    return true;
}

void Pool::assign(Worker &w)
{
    // Only the sending side is shut: the worker reads the end of its stream, while the parent can
    // still receive and so notice when the process is gone.
    if (next >= subs.size()) {
        ::shutdown(w.fd, SHUT_WR); // no more: the worker ends
        return;
    }
    const std::uint64_t index = next++;
    // The job is recorded before the send, so that ended can report this submission even when the
    // worker died before reading the index.
    w.job = static_cast<std::int64_t>(index);
    if (!sendall(w.fd, &index, sizeof index))
        ::shutdown(w.fd, SHUT_WR); // the worker has gone: its end says so
}

// Called after new bytes arrive: takes out each complete message, stores its result and hands the
// worker its next submission.
void Pool::take(Worker &w)
{
    while (w.inbox.size() >= sizeof(Header)) {
        Header h{};
        std::memcpy(&h, w.inbox.data(), sizeof h);
        // The result has not fully arrived; its bytes stay in the inbox until a later recv
        // completes it.
        if (w.inbox.size() - sizeof h < h.size)
            return;
        SubmissionResult r;
        // A message with a bad index or undecodable bytes is dropped, and run later grades the
        // submission whose entry stayed empty.
        if (h.index < results.size() && decoderesult(w.inbox.substr(sizeof h, h.size), r))
            results[h.index] = std::move(r);
        w.inbox.erase(0, sizeof h + h.size);
        w.job = -1;
        assign(w);
    }
}

// Called when a worker's socket reaches its end or fails: collects the process, records the
// submission it left unfinished and starts a replacement while work remains.
void Pool::ended(Worker &w)
{
    ::close(w.fd);
    w.fd = -1;
    int status = 0;
    // Waiting gives the status for the message below and keeps the ended process from staying
    // behind as a zombie.
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    // `next` has already moved past this submission, so one that kills its worker is reported
    // instead of being tried on the replacement too.
    if (w.job >= 0 && !results[static_cast<std::size_t>(w.job)]) {
        SubmissionResult r;
        r.name = subs[static_cast<std::size_t>(w.job)].name;
        r.broken = true;
        r.error = "could not be graded: the grading process ended ";
        r.error += WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                       : "with status " + std::to_string(WEXITSTATUS(status));
        results[static_cast<std::size_t>(w.job)] = std::move(r);
    }
    w.job = -1;
    // The rest is not left undone: a new worker takes the next one.
    if (next < subs.size() && start(w))
        assign(w);
}

std::vector<SubmissionResult> Pool::run(unsigned count)
{
    // More workers than submissions would have nothing to do. The vector keeps this size from here
    // on, so references to its elements stay valid.
    workers.resize(std::min<std::size_t>(count, subs.size()));
    for (Worker &w : workers)
        if (start(w))
            assign(w);
    std::vector<pollfd> polled;
    for (;;) {
        // The list is rebuilt each round because ended closes descriptors and may put a new
        // worker's in their place.
        polled.clear();
        for (const Worker &w : workers)
            if (w.fd >= 0)
                polled.push_back({w.fd, POLLIN, 0});
        // Every worker has ended or never started, so no more results can come.
        if (polled.empty())
            break;
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (const pollfd &p : polled) {
            if (p.revents == 0)
                continue;
            Worker &w =
                *std::find_if(workers.begin(), workers.end(), [&](const Worker &x) { return x.fd == p.fd; });
            char buf[65536];
            const ssize_t n = ::recv(w.fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the worker closed its end. Bytes it had sent before that are received
            // first, so a finished result is not lost.
            if (n <= 0) {
                ended(w);
                continue;
            }
            w.inbox.append(buf, static_cast<std::size_t>(n));
            take(w);
        }
    }
    // What no worker could take (none could be started) is graded here.
    std::vector<SubmissionResult> out;
    out.reserve(subs.size());
    // Walking the list by index gives its order back, whatever order the workers finished in.
    for (std::size_t i = 0; i < subs.size(); ++i)
        out.push_back(results[i] ? std::move(*results[i]) : gradesubmission(subs[i], file, traceDir));
    return out;
}

} // namespace

std::vector<Submission> listsubmissions(const std::vector<std::string> &args,
                                        std::vector<std::string> &emptyFolders)
{
    std::vector<Submission> subs;
    for (const std::string &arg : args) {
        Submission s;
        s.path = arg;
        if (const std::size_t at = arg.rfind('@'); at != std::string::npos) {
            std::uint16_t address = 0;
            if (hexaddress(arg.substr(at + 1), address)) {
                s.path = arg.substr(0, at);
                s.address = address;
            }
        }
        // An address belongs to a single file, so an argument with one is not opened as a folder.
        if (!s.address && isfolder(s.path)) {
            std::vector<std::string> names;
            std::error_code ec;
            for (fs::directory_iterator it(s.path, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string n = it->path().filename().string();
                if (issubmissionfile(n) && !it->is_directory())
                    names.push_back(n);
            }
            // A folder that fails partway becomes one submission with an error, and the names read
            // so far are dropped rather than graded as if complete.
            if (ec) {
                s.name = lastpart(s.path);
                s.error = "cannot read the folder " + s.path + ": " + ec.message();
                subs.push_back(std::move(s));
                continue;
            }
            if (names.empty())
                emptyFolders.push_back(arg);
            // Directory order is unspecified; sorting makes the list the same from run to run.
            std::sort(names.begin(), names.end());
            const std::string dir = s.path.back() == '/' ? s.path : s.path + "/";
            for (const std::string &n : names)
                subs.push_back({fs::path(n).stem().string(), dir + n, std::nullopt, {}});
            continue;
        }
        s.name = fs::path(lastpart(s.path)).stem().string();
        subs.push_back(std::move(s));
    }
    // Names are settled last, because a clash can come from two different arguments.
    namesubmissions(subs);
    return subs;
}

std::string safefilename(const std::string &name)
{
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '_');
    // "." and ".." would lead out of the submission's own folder; they become "_." and "_..".
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

std::string tracelogpath(const std::string &traceDir, const std::string &name, std::size_t index,
                         const GradeCase &c)
{
    std::string slug;
    // A run of other characters becomes one '-', with none at either end: "Carry, no borrow!"
    // gives "Carry-no-borrow", and as the first case its file is 1-Carry-no-borrow.log. The number
    // keeps cases with equal slugs apart.
    for (char ch : c.name) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '.' || ch == '_' || ch == '-';
        if (plain)
            slug += ch;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    const std::string dir = traceDir.empty() || traceDir.back() == '/' ? traceDir : traceDir + "/";
    return dir + safefilename(name) + "/" + std::to_string(index + 1) + (slug.empty() ? "" : "-" + slug) +
           ".log";
}

SubmissionResult gradesubmission(const Submission &s, const CaseFile &file, const std::string &traceDir)
{
    SubmissionResult r;
    r.name = s.name;
    if (!s.error.empty()) {
        r.error = s.error;
        return r;
    }
    ProgramImage program;
    if (!loadsubmission(s.path, s.path, s.address, file, program, r.error))
        return r;
    r.cases = gradeprogram(program, file);
    for (const CaseResult &c : r.cases)
        r.score += c.score;
    if (traceDir.empty())
        return r;
    // Results and cases are matched by index. A log that cannot be written is noted in
    // outputErrors and leaves the score alone.
    for (std::size_t i = 0; i < r.cases.size(); ++i) {
        if (r.cases[i].passed)
            continue;
        const std::string log = tracelogpath(traceDir, s.name, i, file.cases[i]);
        std::error_code ec;
        fs::create_directories(fs::path(log).parent_path(), ec);
        std::string error;
        if (ec)
            r.outputErrors.push_back("cannot make the folder " + fs::path(log).parent_path().string() + ": " +
                                     ec.message());
        else if (!tracecase(program, file, file.cases[i], log, error))
            r.outputErrors.push_back(error);
    }
    return r;
}

unsigned processorcount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the processors this process may use, which can be fewer than the
    // machine has.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when it does not know, hence the floor of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<SubmissionResult> gradeall(const std::vector<Submission> &subs, const CaseFile &file,
                                       unsigned workers, const std::string &traceDir)
{
    if (subs.empty())
        return {};
    Pool pool(subs, file, traceDir);
    return pool.run(workers == 0 ? processorcount() : workers);
}

std::string encoderesult(const SubmissionResult &r)
{
    // The order of these fields is the format: decoderesult reads the same sequence, so a change
    // here needs the same change there.
    Encoder e;
    e.text(r.name);
    e.text(r.error);
    e.number(r.broken ? 1 : 0);
    e.real(r.score);
    e.texts(r.outputErrors);
    e.number(r.cases.size());
    for (const CaseResult &c : r.cases) {
        e.number(c.passed ? 1 : 0);
        e.real(c.score);
        e.texts(c.failures);
        e.text(c.note);
        // Widening through a signed type keeps a negative value: -1 is sent as 64 one bits and
        // comes back as -1.
        e.number(static_cast<std::uint64_t>(static_cast<std::int64_t>(c.end)));
        e.number(c.instructions);
        e.number(c.tstates);
    }
    return e.bytes;
}

bool decoderesult(const std::string &bytes, SubmissionResult &out)
{
    Decoder d(bytes);
    SubmissionResult r;
    std::uint64_t n = 0, broken = 0;
    // A case takes far more than one byte, so a count above the size is false and is refused
    // before the resize below.
    if (!d.text(r.name) || !d.text(r.error) || !d.number(broken) || !d.real(r.score) ||
        !d.texts(r.outputErrors) || !d.number(n) || n > bytes.size())
        return false;
    r.broken = broken != 0;
    r.cases.resize(n);
    for (CaseResult &c : r.cases) {
        std::uint64_t passed = 0, end = 0;
        if (!d.number(passed) || !d.real(c.score) || !d.texts(c.failures) || !d.text(c.note) ||
            !d.number(end) || !d.number(c.instructions) || !d.number(c.tstates))
            return false;
        c.passed = passed != 0;
        c.end = static_cast<int>(static_cast<std::int64_t>(end));
    }
    // Bytes left over mean that the two sides disagree about the format, so the result is refused.
    if (!d.done())
        return false;
    // `out` is written only here, so a failed decode leaves the caller's value as it was.
    out = std::move(r);
    return true;
}
