// Copying the processor's registers from one machine record to another:
// for the run loop, which runs a slice on a record of its own, and the run
// history's checkpoints. No Qt.
#pragma once

#include "core/cpu/task85.h"

// PC, SP, the registers, M and the flags of `from` into `to`; not the
// memory, the statistics, the handler table or the texts.
inline void copyregisters(task85 &to, const task85 &from)
{
    to.PC = from.PC;
    to.SP = from.SP;
    to.A = from.A;
    to.B = from.B;
    to.C = from.C;
    to.D = from.D;
    to.E = from.E;
    to.H = from.H;
    to.L = from.L;
    to.M = from.M;
    to.P = from.P;
    to.CY = from.CY;
    to.S = from.S;
    to.Z = from.Z;
    to.AC = from.AC;
}
