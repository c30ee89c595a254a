// The Intel HEX reader on any text: it reads nothing outside its input
// (AddressSanitizer sees the input's exact bounds), an accepted file gives
// only addresses it names, and a refused one leaves the machine exactly as
// it was.
#include "fuzzkit.h"

#include "core/files/image.h"
#include "core/files/progfile.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ProgramImage image;
    std::string error;
    const bool ok = parseihex(text, "fuzz.hex", image, error);
    FUZZ_CHECK(ok == error.empty(), "ok=%d error \"%s\"", ok, error.c_str());
    if (ok) {
        std::size_t given = 0;
        for (std::size_t a = 0; a < MEMSIZE; ++a)
            given += image.given[a];
        FUZZ_CHECK(given == image.count, "%zu given, count %zu", given, image.count);
        FUZZ_CHECK(image.count == 0 ||
                       (image.given[image.low] && image.given[image.high] && image.low <= image.high),
                   "low %04X high %04X", image.low, image.high);
    } else {
        FUZZ_CHECK(error.rfind("fuzz.hex", 0) == 0, "error \"%s\" does not name the file", error.c_str());
    }

    // The same bytes as a file, through the loader the front ends use.
    task85 &t = fuzzkit::machine();
    fuzzkit::loadmachine(t, nullptr, 0);
    const std::vector<std::uint8_t> before(t.memory, t.memory + MEMSIZE);
    const std::int32_t pc = t.PC;
    const std::string path = kitdir() + "fuzz.hex";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(size));
    ProgramImage loaded;
    std::string loadError;
    const bool applied = loadprogram(path, "fuzz.hex", ProgFormat::IntelHex, 0, t, loaded, loadError);
    FUZZ_CHECK(applied == (ok && size > 0), "loader %d, reader %d", applied, ok);
    if (!applied) {
        FUZZ_CHECK(std::memcmp(before.data(), t.memory, MEMSIZE) == 0, "a refused file changed memory");
        FUZZ_CHECK(t.PC == pc, "a refused file moved PC");
    } else {
        for (std::size_t a = 0; a < MEMSIZE; ++a)
            FUZZ_CHECK(t.memory[a] == (loaded.given[a] ? loaded.bytes[a] : before[a]), "address %04zX", a);
    }
    return 0;
}
