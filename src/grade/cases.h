// Case files: a teacher's cases for one exercise, read from TOML. Each case
// gives the bytes and registers a program starts with and what it must
// leave behind; the grader (grade.h) runs the program once per case.
//
// This folder (src/grade) checks programs against case files: the reader
// (this header), the runs and their checks (grade.h), grading many
// submissions in worker processes (batch.h) and the reports (report.h). No
// Qt; it uses src/core, and front ends use it: tavro-grade (src/cli/grade).
//
// A file reads like this (hex is written as the kit shows it: four digits
// for an address or a 16-bit register, two for a byte):
//
//   title = "Lab 3: add two bytes with carry"
//   start = "4000"      # where GO starts: else the program's start record, else 4000
//   limit = 1000000     # instructions per run (this is the default)
//   [[case]]
//   name = "no carry"
//   points = 1                                # default 1
//   memory = { "4100" = "12 34" }
//   registers = { A = "00" }                  # A B C D E H L F SP PC
//   expect.memory = { "4102" = "46 00" }
//   expect.registers = { A = "46" }
//   expect.flags = { CY = 0, Z = 0 }          # S Z AC P CY
//   expect.ends = "stop"                      # stop | monitor
//   expect.tstates = { max = 5000 }           # min / max / exact
//   expect.display = "HELLO"                  # what the program left on the display
//
// A bad file is refused whole, with one sentence that names the file and
// the line: "lab3.toml line 9: memory address \"410\" must be four
// hexadecimal digits, as in \"4100\"".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The instructions a run may take when the file does not say.
inline constexpr std::uint64_t CASE_LIMIT_DEFAULT = 1000000;
// The most a file may allow: about a minute of the simulator's time.
inline constexpr std::uint64_t CASE_LIMIT_MAX = 10000000000;
// The most characters the kit's display shows.
inline constexpr std::size_t DISPLAY_CHARS = 8;

// The registers a case sets or checks; F is the flag byte.
enum class CaseReg : std::uint8_t { A, B, C, D, E, H, L, F, SP, PC };
enum class CaseFlag : std::uint8_t { S, Z, AC, P, CY };
// How a run must end: either way, at the stop opcode, or by returning to
// the monitor.
enum class CaseEnd : std::uint8_t { Any, Stop, Monitor };

// "A", "SP"; "CY".
const char *regname(CaseReg r);
const char *flagname(CaseFlag f);
// True for SP and PC, which hold four hex digits.
inline bool widereg(CaseReg r) { return r == CaseReg::SP || r == CaseReg::PC; }

// Bytes from an address on; they never run past FFFF.
struct CaseBytes {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct CaseRegister {
    CaseReg reg;
    std::uint16_t value;
};

struct CaseFlagValue {
    CaseFlag flag;
    std::uint8_t value; // 0 or 1
};

// Bounds on the T-states of a run; `exact` when min and max came as one.
struct CaseTstates {
    std::optional<std::uint64_t> min, max;
    bool exact = false;
};

// What a run must leave. Memory in address order, registers and flags in
// the order of their enums: the order their failures are reported in.
struct CaseExpect {
    std::vector<CaseBytes> memory;
    std::vector<CaseRegister> registers;
    std::vector<CaseFlagValue> flags;
    CaseEnd ends = CaseEnd::Any;
    CaseTstates tstates;
    std::optional<std::string> display;
};

struct GradeCase {
    std::string name;                    // unique in its file, never empty
    double points = 1;                   // at least 0
    int line = 0;                        // of its [[case]] header
    std::vector<CaseBytes> memory;       // put in before the run, in address order
    std::vector<CaseRegister> registers; // set before the run; PC moves the start
    CaseExpect expect;
};

struct CaseFile {
    std::string title;                  // may be empty
    std::optional<std::uint16_t> start; // where GO starts, when the file says
    std::uint64_t limit = CASE_LIMIT_DEFAULT;
    std::vector<GradeCase> cases; // at least one, in the file's order

    double maxscore() const;
};

// Reads a case file from `text`; `name` labels the error sentence. On an
// error `out` is left as it was.
bool parsecases(std::string_view text, std::string_view name, CaseFile &out, std::string &error);

// Reads the case file at `path`, under the rules of program files (a
// regular file, not empty, at most 4 MiB); the error sentence names the
// file as given.
bool readcases(const std::string &path, CaseFile &out, std::string &error);
