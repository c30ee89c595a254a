// Grading one program against a case file: each case on a fresh machine
// (memory as a new image has it, the program loaded, the case's bytes and
// registers set), run by GO from the start address until the stop opcode,
// the return to the monitor or the file's limit, then checked. A run uses
// no image, no lock and no log, and touches no file; it runs on the
// calling thread, which no other run of the process may share meanwhile
// (the trace switches and the log are the process's own).
#pragma once

#include "core/cpu/task85.h"
#include "core/files/progfile.h"
#include "grade/cases.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How one case went.
struct CaseResult {
    bool passed = false;
    double score = 0; // the case's points when passed, else 0
    // Why it failed, one short sentence each, in the order the checks run:
    // "did not end within 1,000,000 instructions", "ended by returning to
    // the monitor, expected the stop opcode", "4102: expected 46, found 45",
    // "A: expected 46, found 00", "CY: expected 1, found 0",
    // "display: expected \"HELLO\", found \"WAIT\"", "took 5,230 T-states,
    // expected at most 5,000". A run that did not end reports that alone.
    std::vector<std::string> failures;
    // "ran HLT at 4007, which the kit does not emulate" when the run met an
    // instruction the kit does not carry out, passed or not; else empty.
    std::string note;
    int end = 0; // RUN_STOPPED, RUN_RETURNED or RUN_INTERRUPTED (core/cpu/exec.h)
    std::uint64_t instructions = 0, tstates = 0;
};

// The case's one line: the failures joined by "; ", the note after them in
// parentheses; "passed" for a passed case, with its note the same way.
std::string caseline(const CaseResult &r);

// Where GO starts for `c`: its PC register, else the file's start, else the
// program's start record, else 4000.
std::uint16_t casestart(const ProgramImage &program, const CaseFile &file, const GradeCase &c);

// Sets `t` to the inputs of `c`, as the grader runs it: resettask, then the
// program, the case's bytes and registers, PC at the start. The handlers of
// `t` stay as they are.
void setupcase(task85 &t, const ProgramImage &program, const CaseFile &file, const GradeCase &c);

// Runs `c` on `t` (with its handlers bound) from setupcase to the checks,
// with trace and log off for the run; `t` is left as the run left it.
CaseResult runcase(task85 &t, const ProgramImage &program, const CaseFile &file, const GradeCase &c);

// Every case of `file`, in its order, each on a fresh machine.
std::vector<CaseResult> gradeprogram(const ProgramImage &program, const CaseFile &file);

// Runs `c` again with the kit's trace switches into its own log at
// `logfile` (created or emptied; at most TRACE_LOG_CAP bytes, then one line
// says the trace stopped), the kit's own log untouched. False, with the
// reason, when the log could not be written whole. It takes the report of
// the log's trouble (core/trace/logfile.h) for itself, so a host takes its
// own run's before.
inline constexpr std::uint64_t TRACE_LOG_CAP = std::uint64_t{16} << 20;
bool tracecase(const ProgramImage &program, const CaseFile &file, const GradeCase &c,
               const std::string &logfile, std::string &error);

// The whole of a machine's memory as a program: for checking what is in
// memory now rather than a file.
ProgramImage memoryprogram(const std::uint8_t *memory);

// Whether a file in a folder of submissions is a program to grade: .hex,
// .ihx, .ihex and .bin (letter case aside), not hidden.
bool issubmissionfile(const std::string &fileName);

// Reads one submitted program: Intel HEX; or binary, at `address` when
// given, else at the file's start, else 4000. False with the reader's
// sentence, which names the file as `label` says.
bool loadsubmission(const std::string &path, const std::string &label, std::optional<std::uint16_t> address,
                    const CaseFile &file, ProgramImage &out, std::string &error);
