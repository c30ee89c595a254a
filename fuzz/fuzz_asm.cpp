// The assembler on any text: it reports errors or gives bytes, never
// crashes, reads nothing outside its input, and keeps its own rules: a
// source with an error gives no byte, every diagnostic points into its
// line, every instruction line holds an instruction of its length, and the
// blocks of the keys are the image's bytes. The listing, the report and the
// keys are made of every input too.
#include "fuzzkit.h"

#include "asm/asm.h"
#include "core/tools/disasm.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const AsmResult r = assemble(text);

    int errors = 0, warnings = 0;
    for (const AsmDiagnostic &d : r.diagnostics) {
        (d.severity == AsmSeverity::Error ? errors : warnings) += 1;
        FUZZ_CHECK(d.line >= 1 && static_cast<std::size_t>(d.line) <= r.lines.size(), "line %d of %zu",
                   d.line, r.lines.size());
        FUZZ_CHECK(d.column >= 1 && d.column <= d.offset + 1 && d.offset >= 0 && d.length >= 0,
                   "column %d offset %d length %d", d.column, d.offset, d.length);
        FUZZ_CHECK(!d.message.empty(), "a diagnostic without a message at line %d", d.line);
    }
    FUZZ_CHECK(errors == r.errors && warnings == r.warnings, "%d/%d errors, %d/%d warnings", errors, r.errors,
               warnings, r.warnings);

    const ProgramImage &img = r.image;
    if (!r.ok()) {
        FUZZ_CHECK(img.count == 0 && !img.start && r.blocks.empty(), "a source with errors gave %zu bytes",
                   img.count);
    } else {
        std::size_t given = 0, blocked = 0;
        for (std::size_t a = img.low; img.count > 0 && a <= img.high; ++a)
            given += img.given[a];
        FUZZ_CHECK(given == img.count, "%zu given, count %zu", given, img.count);
        for (const AsmBlock &b : r.blocks) {
            blocked += b.size;
            for (std::uint32_t k = 0; k < b.size; ++k)
                FUZZ_CHECK(b.address + k < MEMSIZE && img.given[b.address + k], "block %04X+%u", b.address,
                           k);
        }
        FUZZ_CHECK(blocked == img.count, "blocks hold %zu bytes of %zu", blocked, img.count);
        for (const AsmLine &line : r.lines) {
            if (line.kind != AsmLineKind::Instruction)
                continue;
            const int length = instructionlength(img.bytes[line.address]);
            FUZZ_CHECK(static_cast<std::uint32_t>(length) == line.size,
                       "an instruction at %04X: %u bytes, %d", line.address, line.size, length);
        }
    }

    // What a person sees of it.
    const std::string listing = asmlisting(r, text);
    FUZZ_CHECK(errors == 0 || listing.find("*** error at column ") != std::string::npos,
               "the listing lacks the errors");
    const std::string report = asmdiagnostics(r, "fuzz.asm", text);
    FUZZ_CHECK(report.empty() == r.diagnostics.empty(), "a report of %zu bytes", report.size());
    const std::string keys = asmkeys(r);
    FUZZ_CHECK(keys.empty() == (!r.ok() || r.blocks.empty()), "keys of %zu bytes", keys.size());
    asmsummary("fuzz.asm", r);
    return 0;
}
