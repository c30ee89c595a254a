// The programs the run loop's benchmarks run from 4000, and how they are
// put into memory and run to their end. For the programs in bench/ only.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/task85.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

// A program and the T-states its run counts.
struct benchprogram {
    std::vector<std::uint8_t> bytes;
    std::uint64_t tstates;
};

// 16-bit delay loop: 1 + 4 × 65,535 instructions; 10 for LXI, 24 for each
// pass, less 3 for the JNZ that falls through.
inline const benchprogram DELAYLOOP = {{
                                           0x01, 0xFF, 0xFF, // 4000 LXI B,FFFF
                                           0x0B,             // 4003 DCX B
                                           0x78,             // 4004 MOV A,B
                                           0xB1,             // 4005 ORA C
                                           0xC2, 0x03, 0x40, // 4006 JNZ 4003
                                           0xCF,             // 4009 RST 1
                                       },
                                       10 + 24 * 65535 - 3};

// ALU, memory, CALL/RET and PUSH/POP: 3 + 17 × 16,384 instructions. The
// data walks one page at 3000 so the program is never overwritten. 30 for
// the LXIs, 139 for each pass (72 of them in the subroutine), less 3 for the
// JNZ that falls through.
inline const benchprogram MIXED = {{
                                       0x31, 0xFF, 0x20, // 4000 LXI SP,20FF
                                       0x21, 0x00, 0x30, // 4003 LXI H,3000
                                       0x01, 0x00, 0x40, // 4006 LXI B,4000
                                       0x7E,             // 4009 MOV A,M        loop
                                       0xC6, 0x07,       // 400A ADI 07
                                       0x77,             // 400C MOV M,A
                                       0xCD, 0x20, 0x40, // 400D CALL 4020
                                       0x2C,             // 4010 INR L
                                       0x0B,             // 4011 DCX B
                                       0x78,             // 4012 MOV A,B
                                       0xB1,             // 4013 ORA C
                                       0xC2, 0x09, 0x40, // 4014 JNZ 4009
                                       0xCF,             // 4017 RST 1
                                       0,    0,    0,    0, 0, 0, 0, 0,
                                       0xC5, // 4020 PUSH B
                                       0xE5, // 4021 PUSH H
                                       0xAE, // 4022 XRA M
                                       0x07, // 4023 RLC
                                       0x86, // 4024 ADD M
                                       0xE1, // 4025 POP H
                                       0xC1, // 4026 POP B
                                       0xC9, // 4027 RET
                                   },
                                   30 + 139 * 16384 - 3};

// `passes` passes (0: 256) of a 16-bit delay loop of `turns` (0: 65,536),
// then the stop opcode:
//   4000 MVI D,passes
//   4002 LXI B,turns      outer
//   4005 DCX B            inner
//   4006 MOV A,B
//   4007 ORA C
//   4008 JNZ 4005
//   400B DCR D
//   400C JNZ 4002
//   400F RST 1
inline std::vector<std::uint8_t> nesteddelay(std::uint8_t passes, std::uint16_t turns)
{
    const auto lo = static_cast<std::uint8_t>(turns), hi = static_cast<std::uint8_t>(turns >> 8);
    return {0x16, passes, 0x01, lo, hi, 0x0B, 0x78, 0xB1, 0xC2, 0x05, 0x40, 0x15, 0xC2, 0x02, 0x40, 0xCF};
}

// Where every program here starts, and the stack they start with.
inline constexpr std::uint16_t PROGRAM_START = 0x4000;
inline constexpr std::uint16_t PROGRAM_STACK = 0x20FF;

// The display of a run that shows nothing worth keeping.
struct nodisplay : DisplayServices {
    void clearDisplay() override {}
    void appendChar(int) override {}
};

// Clears all of memory and puts `program` at 4000.
inline void loadprogram(std::span<const std::uint8_t> program, std::uint8_t *mem)
{
    std::memset(mem, 0, MEMSIZE);
    std::memcpy(mem + PROGRAM_START, program.data(), program.size());
}

// Runs the program in memory from 4000, with SP at 20FF and the counts
// cleared, under `control`, to its RST 1; a run that ends otherwise ends
// the benchmark program. Returns the instructions executed.
inline std::uint64_t runprogram(task85 &machine, runcontrol &control)
{
    machine.PC = PROGRAM_START;
    machine.SP = PROGRAM_STACK;
    machine.stats = {};
    nodisplay ds;
    if (runtask(machine, ds, &control) != RUN_STOPPED) {
        std::fprintf(stderr, "benchmark program did not stop\n");
        std::abort();
    }
    return control.executed;
}
