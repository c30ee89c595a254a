// One program against a case file: setting a machine to a case, the quiet
// run, the checks and their sentences, the traced run again for a failing
// case, and reading the submitted program.
#include "grade/grade.h"
#include "core/files/hex.h"

#include "asm/asm.h"

#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/timing.h"
#include "core/files/image.h"
#include "core/files/safefile.h"
#include "core/trace/trace.h"
#include "diag/diag.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// At most this many bytes in one "expected …, found …" sentence; a longer
// run of differing bytes goes on in the next one.
constexpr std::size_t BYTES_A_SENTENCE = 8;

// A display text in quotes, anything the display shows that is no ASCII
// sign written as \xNN.
std::string displayquoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        // The cast keeps bytes from 80 up positive where char is signed: E9 compares as 233, lands
        // above 7E and is written as \xE9. Without it hex2 would be handed a negative number.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            out += "\\x" + hex2(u);
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// The display as a program run by GO leaves it: "WAIT" when the run
// starts, the clear-display entry empties it, the character entry adds
// one character up to eight (a code 0 adds none), as the monitor shows it.
class CaseDisplay : public DisplayServices {
public:
    std::string text = "WAIT";
    void clearDisplay() override { text.clear(); }
    void appendChar(int code) override
    {
        // Only the low byte of the code counts: 0141 adds "A" (41), while 0100 is cut to 0 and
        // adds nothing. Once the text holds DISPLAY_CHARS characters, further ones are dropped and
        // the first eight stay.
        const char c = static_cast<char>(code & 0xFF);
        if (text.size() < DISPLAY_CHARS && c != '\0')
            text += c;
    }
};

// Trace and log off while it lives, as they were after it.
class QuietRuns {
public:
    QuietRuns()
    {
        // The members below are initialised from the globals before this body runs, so they hold
        // the caller's settings and not the zeros set here.
        tracelevel = traceflag = 0;
        keeplog = false;
    }
    ~QuietRuns()
    {
        tracelevel = level;
        traceflag = flag;
        keeplog = keep;
    }
    // A copy would put the saved settings back a second time, perhaps after someone else had
    // changed them, so one object owns the restoring.
    QuietRuns(const QuietRuns &) = delete;
    QuietRuns &operator=(const QuietRuns &) = delete;

private:
    int level = tracelevel;
    int flag = traceflag;
    bool keep = keeplog;
};

// Eight-bit registers come back widened with a zero high byte, so the result compares directly
// with CaseRegister::value. F has no field read here: its byte is packed from the machine's
// separate flags at each call.
std::uint16_t readreg(const task85 &t, CaseReg r)
{
    switch (r) {
    case CaseReg::A:
        return t.A;
    case CaseReg::B:
        return t.B;
    case CaseReg::C:
        return t.C;
    case CaseReg::D:
        return t.D;
    case CaseReg::E:
        return t.E;
    case CaseReg::H:
        return t.H;
    case CaseReg::L:
        return t.L;
    case CaseReg::F:
        return packflags(t);
    case CaseReg::SP:
        return static_cast<std::uint16_t>(t.SP);
    case CaseReg::PC:
        return static_cast<std::uint16_t>(t.PC);
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return 0;
}

// The counterpart of readreg. Registers other than SP and PC take the low byte of `v`, and F is
// spread over the separate flag fields, so a case that sets F sets the flags that readflag later
// reads.
void writereg(task85 &t, CaseReg r, std::uint16_t v)
{
    const auto b = static_cast<std::uint8_t>(v);
    switch (r) {
    case CaseReg::A:
        t.A = b;
        break;
    case CaseReg::B:
        t.B = b;
        break;
    case CaseReg::C:
        t.C = b;
        break;
    case CaseReg::D:
        t.D = b;
        break;
    case CaseReg::E:
        t.E = b;
        break;
    case CaseReg::H:
        t.H = b;
        break;
    case CaseReg::L:
        t.L = b;
        break;
    case CaseReg::F:
        unpackflags(t, b);
        break;
    case CaseReg::SP:
        t.SP = v;
        break;
    case CaseReg::PC:
        t.PC = v;
        break;
    }
}

std::uint8_t readflag(const task85 &t, CaseFlag f)
{
    switch (f) {
    case CaseFlag::S:
        return t.S;
    case CaseFlag::Z:
        return t.Z;
    case CaseFlag::AC:
        return t.AC;
    case CaseFlag::P:
        return t.P;
    case CaseFlag::CY:
        return t.CY;
    }
    return 0;
}

// "4102: expected 46 00, found 45 01" for each run of differing bytes.
void checkmemory(const task85 &t, const CaseBytes &want, std::vector<std::string> &failures)
{
    // The outer loop skips equal bytes; the inner one gathers a run of differing bytes and stops
    // at an equal byte or at the cap. It takes at least one byte, so the scan moves on. If ten
    // bytes differ from 4200 on, the first sentence covers 4200 to 4207 and the second starts at
    // 4208 with the last two.
    std::size_t i = 0;
    while (i < want.bytes.size()) {
        // The index has no bounds check of its own: it relies on the rule that CaseBytes do not
        // run past FFFF.
        if (t.memory[want.address + i] == want.bytes[i]) {
            ++i;
            continue;
        }
        std::string expected, found;
        const std::size_t from = i;
        for (; i < want.bytes.size() && i - from < BYTES_A_SENTENCE; ++i) {
            const std::uint8_t have = t.memory[want.address + i];
            if (have == want.bytes[i])
                break;
            expected += (expected.empty() ? "" : " ") + hex2(want.bytes[i]);
            found += (found.empty() ? "" : " ") + hex2(have);
        }
        failures.push_back(hex4(static_cast<unsigned>(want.address + from)) + ": expected " + expected +
                           ", found " + found);
    }
}

// Adds one sentence at most. `exact` needs `min` to be set, as it is read without a test;
// otherwise a missing bound is not checked, and both bounds are inclusive: with max 5000, a run of
// 5000 passes and 5001 fails.
void checktstates(const CaseTstates &want, std::uint64_t took, std::vector<std::string> &failures)
{
    const std::string spent = "took " + grouped(took) + (took == 1 ? " T-state" : " T-states");
    if (want.exact) {
        if (took != *want.min)
            failures.push_back(spent + ", expected exactly " + grouped(*want.min));
    } else if (want.min && took < *want.min) {
        failures.push_back(spent + ", expected at least " + grouped(*want.min));
    } else if (want.max && took > *want.max) {
        failures.push_back(spent + ", expected at most " + grouped(*want.max));
    }
}

// Names the first such instruction and only counts the rest: with three of them, the note ends in
// "and 2 more such instructions". An empty result means there were none. The note goes beside the
// verdict and does not fail the case.
std::string unemulatednote(const activity &a, const char *const *opnames)
{
    if (a.unemulated == 0)
        return {};
    std::string what = mnemonictext(a.firstUnemulatedOp, opnames);
    if (what.empty())
        what = "opcode " + hex2(a.firstUnemulatedOp);
    std::string note = "ran " + what + " at " + hex4(static_cast<unsigned>(a.firstUnemulatedAt)) +
                       ", which the kit does not emulate";
    if (a.unemulated > 1)
        note += ", and " + grouped(a.unemulated - 1) +
                (a.unemulated == 2 ? " more such instruction" : " more such instructions");
    return note;
}

CaseResult checkcase(const task85 &t, const CaseDisplay &display, int end, const CaseFile &file,
                     const GradeCase &c)
{
    CaseResult r;
    r.end = end;
    r.instructions = t.stats.instructions;
    r.tstates = t.stats.tstates;
    r.note = unemulatednote(t.stats, t.opnames);
    const CaseExpect &want = c.expect;
    // A run cut off at the limit fails with this one sentence. Its memory, registers and T-states
    // are those of a program stopped midway, so comparing them would only add misleading failures.
    if (end == RUN_INTERRUPTED) {
        r.failures.push_back("did not end within " + grouped(file.limit) + " instructions");
    } else {
        // CaseEnd::Any matches neither branch, so it accepts both endings. A wrong ending does not
        // stop the checks below: their failures are added to it.
        if (want.ends == CaseEnd::Stop && end == RUN_RETURNED)
            r.failures.emplace_back("ended by returning to the monitor, expected the stop opcode");
        else if (want.ends == CaseEnd::Monitor && end == RUN_STOPPED)
            r.failures.emplace_back("ended at the stop opcode, expected the return to the monitor");
        for (const CaseBytes &bytes : want.memory)
            checkmemory(t, bytes, r.failures);
        for (const CaseRegister &reg : want.registers) {
            const std::uint16_t have = readreg(t, reg.reg);
            if (have != reg.value) {
                const bool wide = widereg(reg.reg);
                r.failures.push_back(std::string(regname(reg.reg)) + ": expected " +
                                     (wide ? hex4(reg.value) : hex2(reg.value)) + ", found " +
                                     (wide ? hex4(have) : hex2(have)));
            }
        }
        for (const CaseFlagValue &flag : want.flags) {
            const std::uint8_t have = readflag(t, flag.flag);
            if (have != flag.value)
                r.failures.push_back(std::string(flagname(flag.flag)) + ": expected " +
                                     std::to_string(flag.value) + ", found " + std::to_string(have));
        }
        // This tests whether the case gave a display, not whether the text is empty: an expected
        // empty text demands a cleared display, and a missing one checks nothing.
        if (want.display && *want.display != display.text)
            r.failures.push_back("display: expected " + displayquoted(*want.display) + ", found " +
                                 displayquoted(display.text));
        checktstates(want.tstates, r.tstates, r.failures);
    }
    // Scoring is all or nothing: one failure of any kind costs the case its full points.
    r.passed = r.failures.empty();
    r.score = r.passed ? c.points : 0;
    return r;
}

struct TaskDeleter {
    void operator()(task85 *t) const { releasetask(t); }
};
using TaskPtr = std::unique_ptr<task85, TaskDeleter>;

// The new task goes into its owner at once, so it is released even if loading the handlers throws.
// The machine is not yet set to a case; setupcase does that.
TaskPtr boundtask()
{
    TaskPtr t(newtask());
    loadhandlers(*t);
    return t;
}

// Runs the machine as set up, to its end or the file's limit.
int runset(task85 &t, CaseDisplay &display, const CaseFile &file)
{
    // The limit is the one stop condition set here. When it cuts the run, checkcase sees
    // RUN_INTERRUPTED and reports file.limit as the reason.
    runcontrol control;
    control.limit = file.limit;
    return runtask(t, display, &control);
}

} // namespace

// Joins the failures with "; ", as in "A: expected 46, found 45; CY: expected 0, found 1". The
// note follows in brackets even after "passed", so a pass that ran unemulated instructions still
// shows it.
std::string caseline(const CaseResult &r)
{
    std::string line;
    for (const std::string &f : r.failures)
        line += (line.empty() ? "" : "; ") + f;
    if (r.passed)
        line = "passed";
    if (!r.note.empty())
        line += " (" + r.note + ")";
    return line;
}

// The most specific source wins: the case's PC, then the file's start, then the program's own,
// then 4000. With start 4200 in the file and PC 4300 in one case, that case starts at 4300 and the
// others at 4200.
std::uint16_t casestart(const ProgramImage &program, const CaseFile &file, const GradeCase &c)
{
    for (const CaseRegister &reg : c.registers)
        if (reg.reg == CaseReg::PC)
            return reg.value;
    if (file.start)
        return *file.start;
    if (program.start)
        return *program.start;
    return 0x4000;
}

// The order matters. The reset clears what the previous case left, the program goes in next, and
// the case's bytes go over it: if the program holds 00 at 4100 and the case gives 12, the run sees
// 12.
void setupcase(task85 &t, const ProgramImage &program, const CaseFile &file, const GradeCase &c)
{
    resettask(t);
    applyprogram(program, t);
    for (const CaseBytes &bytes : c.memory)
        std::copy(bytes.bytes.begin(), bytes.bytes.end(), t.memory + bytes.address);
    for (const CaseRegister &reg : c.registers)
        writereg(t, reg.reg, reg.value);
    // Set last so that neither loading the program nor the reset decides the start. If the case
    // set PC, the loop above already wrote this same value.
    t.PC = casestart(program, file, c);
}

CaseResult runcase(task85 &t, const ProgramImage &program, const CaseFile &file, const GradeCase &c)
{
    const QuietRuns quiet;
    setupcase(t, program, file, c);
    // A fresh display for each run, so text left by one case cannot satisfy the next.
    CaseDisplay display;
    const int end = runset(t, display, file);
    return checkcase(t, display, end, file, c);
}

// One machine serves all cases, as setupcase resets it each time. Results keep the order of
// file.cases, so the same index links a result to its case.
std::vector<CaseResult> gradeprogram(const ProgramImage &program, const CaseFile &file)
{
    const TaskPtr t = boundtask();
    std::vector<CaseResult> results;
    results.reserve(file.cases.size());
    for (const GradeCase &c : file.cases)
        results.push_back(runcase(*t, program, file, c));
    return results;
}

// The return value tells whether the log was written, not whether the case passed: the run's
// ending is ignored and checkcase is not called.
bool tracecase(const ProgramImage &program, const CaseFile &file, const GradeCase &c,
               const std::string &logfile, std::string &error)
{
    // The log is opened by the run itself, which falls back on standard
    // error when it cannot: make sure first that it can.
    const char *why = nullptr;
    // Only a probe, closed again at once. Without O_TRUNC it leaves the content of an existing log
    // alone; a new file is created readable and writable by its owner only.
    const int fd = opensafe(logfile, O_WRONLY | O_CREAT, 0600, &why);
    if (fd < 0) {
        error =
            "cannot write the trace log " + logfile + ": " + (why != nullptr ? why : "it cannot be created");
        return false;
    }
    ::close(fd);

    // These are globals shared with other runs. They are put back before the trouble is examined,
    // so a failed log and a good one both leave the caller's settings in place.
    const std::string savedpath = logpath;
    const std::uint64_t savedcap = logcap;
    const bool savedkeep = keeplog;
    logpath = logfile;
    logcap = TRACE_LOG_CAP;
    keeplog = true;
    // The result is dropped on purpose: trouble left from an earlier run must not be blamed on
    // this one, as the call after the run decides success.
    takelogtrouble();
    const TaskPtr t = boundtask();
    setupcase(*t, program, file, c);
    CaseDisplay display;
    runset(*t, display, file);
    const logtrouble trouble = takelogtrouble();
    logpath = savedpath;
    logcap = savedcap;
    keeplog = savedkeep;
    if (!trouble.text.empty()) {
        error = "cannot write the " + trouble.text;
        return false;
    }
    return true;
}

// `memory` must point to at least MEMSIZE readable bytes, which are copied. Marking each address
// as given makes the zeros part of the program too. No start is set here, so casestart relies on
// the case, the file or 4000.
ProgramImage memoryprogram(const std::uint8_t *memory)
{
    ProgramImage image;
    image.bytes.assign(memory, memory + MEMSIZE);
    image.given.assign(MEMSIZE, true);
    image.count = MEMSIZE;
    image.low = 0;
    image.high = 0xFFFF;
    return image;
}

// Expects a bare file name, not a path: "./lab3.asm" begins with a dot and is turned down like a
// hidden file. The empty test comes first so that the first character exists.
bool issubmissionfile(const std::string &fileName)
{
    return !fileName.empty() && fileName[0] != '.' && (hasprogextension(fileName) || isasmsource(fileName));
}

// `out` is assigned only after the source has assembled or the file has parsed, so a failure
// leaves the caller's program untouched and `error` says why.
bool loadsubmission(const std::string &path, const std::string &label, std::optional<std::uint16_t> address,
                    const CaseFile &file, ProgramImage &out, std::string &error)
{
    if (isasmsource(path)) {
        if (address) {
            error = label + " is assembly source, which holds its own addresses: give it without @" +
                    hex4(*address);
            return false;
        }
        std::string source;
        if (!readprogfile(path, label, source, error))
            return false;
        AsmResult assembled = assemble(source);
        if (!assembled.ok()) {
            error = asmsummary(label, assembled);
            return false;
        }
        out = std::move(assembled.image);
        return true;
    }
    const ProgFormat format = progformat(path, address.has_value());
    if (format == ProgFormat::IntelHex && address) {
        error = label + " is an Intel HEX file, which holds its own addresses: give it without @" +
                hex4(*address);
        return false;
    }
    std::string data;
    if (!readprogfile(path, label, data, error))
        return false;
    ProgramImage image;
    // A raw binary carries no address, so it goes to the given one, else to the file's start, else
    // to 4000. With start 4200 and no address, it loads at 4200, where casestart also begins;
    // given 5000, it loads there, but the start stays 4200 unless a case sets PC.
    const bool ok =
        format == ProgFormat::IntelHex
            ? parseihex(data, label, image, error)
            : parsebinary(data, address.value_or(file.start.value_or(0x4000)), label, image, error);
    if (!ok)
        return false;
    out = std::move(image);
    return true;
}
