/*
 * Out-of-line diagnostics for the inline jump and push routines, which themselves carry only the
 * calls.
 */
#include "core/cpu/isa_branch.h"

#include "diag/diag.h"

#include <cstdio>

void badjump(std::uint8_t op, std::int32_t pc, std::uint16_t target)
{
    fatalf("%02X handled to doJMPS() at %04X newPC:%04X\n", op, pc, target);
}

void stackwarning(std::int32_t sp) { std::fprintf(stderr, "warning: SP=%04X\n", sp); }
