// The opcode table: the handler and the mnemonic text of each of the 256
// opcodes, and the binding of the handlers into a machine state. The machine
// state holds a working copy of the handler column (`ophandlers`) and a
// private copy of the texts (`opnames`). Whoever makes a machine state binds
// the handlers with it; the disassembler reads the table.
#pragma once

#include "core/cpu/task85.h"

#include <array>
#include <cstdint>

struct opcoderow {
    ophandler handler;
    const char *name;
};

// Row i describes opcode i.
extern const std::array<opcoderow, 256> opcodes;

// False for an opcode the kit does not carry out: the rows bound to
// doUNEMULATED, and SIM, whose handler only warns and moves on.
bool emulatedop(std::uint8_t op);

// Binds every opcode to doUNEMULATED, or each to its handler of the table.
void clearhandlers(task85 &t);
void loadhandlers(task85 &t);

// The handler of every opcode the kit does not carry out: warns and moves on.
void doUNEMULATED(task85 &t);
