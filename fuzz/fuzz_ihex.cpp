// The Intel HEX reader on any text: it reads nothing outside its input
// (AddressSanitizer sees the input's exact bounds), a refused text names
// the file, and an accepted one gives only addresses between its lowest and
// highest, which applying it writes and nothing else. All in memory: the
// file around the reader is the loader tests' concern.
#include "fuzzkit.h"

#include "core/files/image.h"
#include "core/files/progfile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ProgramImage image;
    std::string error;
    const bool ok = parseihex(text, "fuzz.hex", image, error);
    FUZZ_CHECK(ok == error.empty(), "ok=%d error \"%s\"", ok, error.c_str());
    if (!ok) {
        FUZZ_CHECK(error.rfind("fuzz.hex", 0) == 0, "error \"%s\" does not name the file", error.c_str());
        return 0;
    }
    if (image.count == 0)
        return 0;
    FUZZ_CHECK(image.low <= image.high && image.given[image.low] && image.given[image.high],
               "low %04X high %04X", image.low, image.high);
    FUZZ_CHECK(image.low == 0 || !image.given[image.low - 1], "%04X given below low %04X", image.low - 1,
               image.low);
    FUZZ_CHECK(image.high == MEMSIZE - 1 || !image.given[image.high + 1u], "%04X given above high %04X",
               image.high + 1u, image.high);

    // Applied to a machine, the image writes the bytes it gives, between
    // its lowest and highest address, and nothing else; its start record
    // moves PC.
    task85 &t = fuzzkit::machine();
    const std::uint8_t fill = 0xA5;
    const std::uint32_t below = image.low == 0 ? 0 : image.low - 1u;
    const std::uint32_t above = image.high == MEMSIZE - 1 ? image.high : image.high + 1u;
    std::memset(t.memory + below, fill, above - below + 1);
    t.PC = 0x1234;
    applyprogram(image, t);
    std::size_t given = 0;
    for (std::uint32_t a = below; a <= above; ++a) {
        given += image.given[a];
        FUZZ_CHECK(t.memory[a] == (image.given[a] ? image.bytes[a] : fill), "address %04X", a);
    }
    FUZZ_CHECK(given == image.count, "%zu given, count %zu", given, image.count);
    FUZZ_CHECK(t.PC == (image.start ? *image.start : 0x1234), "PC %04X", t.PC);
    return 0;
}
