/*
 * Gives every input the same machine, kept for the life of the process, in a known state. The
 * first call of machine() builds it; loadmachine() then overwrites its registers, flags and whole
 * memory from the input, so none of these carry over. checkmachine() aborts the run when a
 * register or flag has left its range.
 */
#include "fuzzkit.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace fuzzkit {

task85 &machine()
{
    static task85 *t = [] {
        // In memory where the system offers it: the run's log is written
        // and read back for every input.
        std::string dir = "/tmp/tavro-fuzz-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm"))
            dir = "/dev/shm/tavro-fuzz-XXXXXX";
        else if (const char *tmp = std::getenv("TMPDIR"))
            dir = std::string(tmp) + "/tavro-fuzz-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr)
            std::abort();
        // Static because the exit handler below captures nothing and runs long after this lambda
        // has returned.
        static std::string made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        ::setenv("TMPDIR", dir.c_str(), 1);
        task85 *m = inittask();
        loadhandlers(*m);
        return m;
    }();
    return *t;
}

std::size_t loadmachine(task85 &t, const std::uint8_t *data, std::size_t size)
{
    std::uint8_t head[HEAD] = {};
    if (size > 0)
        std::memcpy(head, data, size < HEAD ? size : HEAD);
    t.A = head[0];
    t.B = head[1];
    t.C = head[2];
    t.D = head[3];
    t.E = head[4];
    t.H = head[5];
    t.L = head[6];
    t.M = 0;
    unpackflags(t, head[7]);
    t.PC = head[8] | head[9] << 8;
    t.SP = head[10] | head[11] << 8;
    std::memset(t.memory, head[12], MEMSIZE);
    std::size_t at = head[13] | head[14] << 8;
    std::size_t used = size < HEAD ? size : HEAD;
    std::size_t length = head[15];
    // Compared as a difference, which cannot wrap: `used` is at most `size`.
    if (length > size - used)
        length = size - used;
    // The block wraps at the top of memory: four bytes at FFFE land at FFFE, FFFF, 0000 and 0001.
    for (std::size_t i = 0; i < length; ++i)
        t.memory[(at + i) & 0xFFFF] = data[used + i];
    return used + length;
}

void checkmachine(const task85 &t)
{
    FUZZ_CHECK(t.PC >= 0 && t.PC <= 0xFFFF, "PC=%d", t.PC);
    FUZZ_CHECK(t.SP >= 0 && t.SP <= 0xFFFF, "SP=%d", t.SP);
    FUZZ_CHECK((t.CY | t.Z | t.S | t.P | t.AC) <= 1, "flags CY=%d Z=%d S=%d P=%d AC=%d", t.CY, t.Z, t.S, t.P,
               t.AC);
}

} // namespace fuzzkit
