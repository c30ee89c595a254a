// The case-file reader on any text, in memory: it reads nothing outside its
// input, a refused file names itself and leaves the record alone, and an
// accepted one keeps every rule the grader relies on (names unique, bytes
// inside memory and given once, bounds in order, a display text it can
// show). An accepted file is then graded against a small program with a
// short limit, so the machine meets whatever inputs the file sets, and its
// reports are made.
#include "fuzzkit.h"

#include "grade/cases.h"
#include "grade/grade.h"
#include "grade/report.h"

#include <set>
#include <string>
#include <vector>

namespace {

void checkbytes(const std::vector<CaseBytes> &runs)
{
    std::set<std::uint32_t> seen;
    for (const CaseBytes &run : runs) {
        FUZZ_CHECK(!run.bytes.empty(), "a run of no bytes at %04X", run.address);
        FUZZ_CHECK(run.address + run.bytes.size() <= MEMSIZE, "%zu bytes at %04X", run.bytes.size(),
                   run.address);
        for (std::uint32_t a = run.address; a < run.address + run.bytes.size(); ++a)
            FUZZ_CHECK(seen.insert(a).second, "%04X given twice", a);
    }
}

// The add-with-carry example: LXI H,4100 ... RST 1.
const std::uint8_t PROGRAM[] = {0x21, 0x00, 0x41, 0x7E, 0x23, 0x86, 0x23, 0x77,
                                0x3E, 0x00, 0xCE, 0x00, 0x23, 0x77, 0xCF};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CaseFile file;
    file.title = "untouched";
    std::string error;
    const bool ok = parsecases(text, "fuzz.toml", file, error);
    FUZZ_CHECK(ok == error.empty(), "ok=%d error \"%s\"", ok, error.c_str());
    if (!ok) {
        FUZZ_CHECK(error.rfind("fuzz.toml line ", 0) == 0 || error.rfind("fuzz.toml: ", 0) == 0,
                   "error \"%s\" does not name the file", error.c_str());
        FUZZ_CHECK(file.title == "untouched" && file.cases.empty(), "a refused file changed the record");
        return 0;
    }

    FUZZ_CHECK(!file.cases.empty(), "no cases");
    FUZZ_CHECK(file.limit >= 1 && file.limit <= CASE_LIMIT_MAX, "limit %llu",
               static_cast<unsigned long long>(file.limit));
    std::set<std::string> names;
    for (const GradeCase &c : file.cases) {
        FUZZ_CHECK(names.insert(c.name).second, "case \"%s\" twice", c.name.c_str());
        FUZZ_CHECK(c.name.find_first_not_of(" \t") != std::string::npos, "a case without a name");
        FUZZ_CHECK(c.points >= 0 && c.points <= 1e6, "points %g", c.points);
        FUZZ_CHECK(c.line > 0, "case \"%s\" at line %d", c.name.c_str(), c.line);
        checkbytes(c.memory);
        checkbytes(c.expect.memory);
        for (const CaseRegister &r : c.registers)
            FUZZ_CHECK(widereg(r.reg) || r.value <= 0xFF, "%s = %04X", regname(r.reg), r.value);
        for (const CaseFlagValue &f : c.expect.flags)
            FUZZ_CHECK(f.value <= 1, "%s = %u", flagname(f.flag), f.value);
        const CaseTstates &ts = c.expect.tstates;
        FUZZ_CHECK(!ts.min || !ts.max || *ts.min <= *ts.max, "T-state bounds out of order");
        FUZZ_CHECK(!ts.exact || (ts.min && ts.max && *ts.min == *ts.max), "exact without its value");
        if (c.expect.display) {
            FUZZ_CHECK(c.expect.display->size() <= DISPLAY_CHARS, "display \"%s\"",
                       c.expect.display->c_str());
            for (char ch : *c.expect.display)
                FUZZ_CHECK(ch >= 0x20 && ch <= 0x7E, "display character %02X",
                           static_cast<unsigned>(ch) & 0xFF);
        }
    }

    // Graded with a short limit, so a file's large one costs no time here.
    file.limit = std::min<std::uint64_t>(file.limit, 2000);
    ProgramImage program;
    std::string unused;
    FUZZ_CHECK(parsebinary(std::string_view(reinterpret_cast<const char *>(PROGRAM), sizeof PROGRAM), 0x4000,
                           "p.bin", program, unused),
               "%s", unused.c_str());
    const std::vector<CaseResult> results = gradeprogram(program, file);
    FUZZ_CHECK(results.size() == file.cases.size(), "%zu results for %zu cases", results.size(),
               file.cases.size());
    SubmissionResult r;
    r.name = "fuzz";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const CaseResult &c = results[i];
        FUZZ_CHECK(c.passed == c.failures.empty(), "passed %d with %zu failures", c.passed,
                   c.failures.size());
        FUZZ_CHECK(c.instructions <= file.limit, "%llu instructions",
                   static_cast<unsigned long long>(c.instructions));
        FUZZ_CHECK(c.score == (c.passed ? file.cases[i].points : 0), "score %g", c.score);
        r.score += c.score;
    }
    r.cases = results;
    const std::string table = tabletext(file, {r});
    const std::string xml = junittext(file, {r});
    const std::string json = jsontext(file, r);
    FUZZ_CHECK(!table.empty() && !xml.empty() && !json.empty(), "an empty report");
    return 0;
}
