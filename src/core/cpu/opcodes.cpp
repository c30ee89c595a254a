#include "core/cpu/opcodes.h"

#include "core/cpu/tstates.h"
#include "diag/diag.h"

void doUNEMULATED(task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    warnf("WARNING:0x%02X(%s) at %04X not yet emulated!", op, t.opnames[op], t.PC);
    noteunemulated(t, op);
    // It takes its opcode fetch, whatever the table says of an opcode that
    // the handler table binds here; the driver has counted the table's figure.
    t.stats.tstates += UNEMULATED_TSTATES - TSTATES[op].base;
    advance(t, 1);
}

void clearhandlers(task85 &t)
{
    for (auto &h : t.ophandlers)
        h = doUNEMULATED;
}

void loadhandlers(task85 &t)
{
    for (int op = 0; op < 256; ++op)
        t.ophandlers[op] = opcodes[op].handler;
}
