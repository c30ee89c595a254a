// Shared by the fuzz targets: a private TMPDIR for the image and the log,
// one machine state reused by every input, and the machine's state set from
// the first bytes of an input. For the fuzz targets only.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/trace/trace.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzkit {

// Stops the run at once with a message naming the broken rule; libFuzzer
// keeps the input that did it.
#define FUZZ_CHECK(cond, ...)                                                                                \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "broken: %s: ", #cond);                                                     \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fputc('\n', stderr);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// The input's head: registers, flags, PC, SP, the byte memory is filled
// with, and a block of bytes placed at an address of the input's choosing.
//   0-6 A B C D E H L   7 flag byte   8-9 PC   10-11 SP   12 fill
//   13-14 block address   15 block length, then the block
inline constexpr std::size_t HEAD = 16;

// The machine of this process, in a fresh TMPDIR, every handler bound.
task85 &machine();

// Sets registers and memory from the head of `data` and returns the rest
// of the input (past the block).
std::size_t loadmachine(task85 &t, const std::uint8_t *data, std::size_t size);

// The rules every state of the machine keeps.
void checkmachine(const task85 &t);

} // namespace fuzzkit
