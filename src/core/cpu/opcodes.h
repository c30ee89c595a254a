// The opcode table: the handler and the mnemonic text of each of the 256
// opcodes, and the binding of the handlers into a machine state. The machine
// state holds a working copy of the handler column (`ophandlers`) and a
// private copy of the texts (`opnames`). Whoever makes a machine state binds
// the handlers with it; the disassembler reads the table.
//
// The table is a constant the compiler sees: the run driver (exec.cpp)
// builds its inlined loop from it, each opcode's case the row's own handler
// (or, for a row not emulated, the machine's handler table), so this stays
// the one place that says what an opcode does.
#pragma once

#include "core/cpu/isa_arith.h"
#include "core/cpu/isa_branch.h"
#include "core/cpu/isa_control.h"
#include "core/cpu/isa_transfer.h"
#include "core/cpu/task85.h"

#include <array>
#include <cstdint>

struct opcoderow {
    ophandler handler;
    const char *name;
    bool emulated = true; // false: the kit does not carry the opcode out
};

// The handler of every opcode the kit does not carry out: warns and moves on.
void doUNEMULATED(task85 &t);

// The row of an opcode the kit does not carry out: bound to doUNEMULATED,
// or (SIM) to a handler that only warns and moves on.
constexpr opcoderow unemulatedrow(const char *name, ophandler handler = doUNEMULATED)
{
    return {handler, name, false};
}

// Row i describes opcode i.
inline constexpr std::array<opcoderow, 256> opcodes = {{
    {hNOP, "nop"},              // 00
    {hLXI<pBC>, "lxi B"},       // 01
    {hSTAX<pBC>, "stax B"},     // 02
    {hINX<pBC>, "inx B"},       // 03
    {hINR<rB>, "inr B"},        // 04
    {hDCR<rB>, "dcr B"},        // 05
    {hMVI<rB>, "mvi B"},        // 06
    {hRLC, "rlc"},              // 07
    unemulatedrow("INVALID"),   // 08
    {hDAD<pBC>, "dad B"},       // 09
    {hLDAX<pBC>, "ldax B"},     // 0A
    {hDCX<pBC>, "dcx B"},       // 0B
    {hINR<rC>, "inr C"},        // 0C
    {hDCR<rC>, "dcr C"},        // 0D
    {hMVI<rC>, "mvi C"},        // 0E
    {hRRC, "rrc"},              // 0F
    unemulatedrow("INVALID"),   // 10
    {hLXI<pDE>, "lxi D"},       // 11
    {hSTAX<pDE>, "stax D"},     // 12
    {hINX<pDE>, "inx D"},       // 13
    {hINR<rD>, "inr D"},        // 14
    {hDCR<rD>, "dcr D"},        // 15
    {hMVI<rD>, "mvi D"},        // 16
    {hRAL, "ral"},              // 17
    unemulatedrow("INVALID"),   // 18
    {hDAD<pDE>, "dad D"},       // 19
    {hLDAX<pDE>, "ldax D"},     // 1A
    {hDCX<pDE>, "dcx D"},       // 1B
    {hINR<rE>, "inr E"},        // 1C
    {hDCR<rE>, "dcr E"},        // 1D
    {hMVI<rE>, "mvi E"},        // 1E
    {hRAR, "rar"},              // 1F
    unemulatedrow("rim"),       // 20
    {hLXI<pHL>, "lxi H"},       // 21
    {hSHLD, "shld"},            // 22
    {hINX<pHL>, "inx H"},       // 23
    {hINR<rH>, "inr H"},        // 24
    {hDCR<rH>, "dcr H"},        // 25
    {hMVI<rH>, "mvi H"},        // 26
    {hDAA, "daa"},              // 27
    unemulatedrow("INVALID"),   // 28
    {hDAD<pHL>, "dad H"},       // 29
    {hLHLD, "lhld"},            // 2A
    {hDCX<pHL>, "dcx H"},       // 2B
    {hINR<rL>, "inr L"},        // 2C
    {hDCR<rL>, "dcr L"},        // 2D
    {hMVI<rL>, "mvi L"},        // 2E
    {hCMA, "cma"},              // 2F
    unemulatedrow("sim", hSIM), // 30
    {hLXI<pSP>, "lxi SP"},      // 31
    {hSTA, "sta"},              // 32
    {hINX<pSP>, "inx SP"},      // 33
    {hINR<rM>, "inr M"},        // 34
    {hDCR<rM>, "dcr M"},        // 35
    {hMVI<rM>, "mvi M"},        // 36
    {hSTC, "stc"},              // 37
    unemulatedrow("??"),        // 38
    {hDAD<pSP>, "dad SP"},      // 39
    {hLDA, "lda"},              // 3A
    {hDCX<pSP>, "dcx SP"},      // 3B
    {hINR<rA>, "inr A"},        // 3C
    {hDCR<rA>, "dcr A"},        // 3D
    {hMVI<rA>, "mvi A"},        // 3E
    {hCMC, "cmc"},              // 3F
    {hMOV<rB, rB>, "mov B,B"},  // 40
    {hMOV<rB, rC>, "mov B,C"},  // 41
    {hMOV<rB, rD>, "mov B,D"},  // 42
    {hMOV<rB, rE>, "mov B,E"},  // 43
    {hMOV<rB, rH>, "mov B,H"},  // 44
    {hMOV<rB, rL>, "mov B,L"},  // 45
    {hMOV<rB, rM>, "mov B,M"},  // 46
    {hMOV<rB, rA>, "mov B,A"},  // 47
    {hMOV<rC, rB>, "mov C,B"},  // 48
    {hMOV<rC, rC>, "mov C,C"},  // 49
    {hMOV<rC, rD>, "mov C,D"},  // 4A
    {hMOV<rC, rE>, "mov C,E"},  // 4B
    {hMOV<rC, rH>, "mov C,H"},  // 4C
    {hMOV<rC, rL>, "mov C,L"},  // 4D
    {hMOV<rC, rM>, "mov C,M"},  // 4E
    {hMOV<rC, rA>, "mov C,A"},  // 4F
    {hMOV<rD, rB>, "mov D,B"},  // 50
    {hMOV<rD, rC>, "mov D,C"},  // 51
    {hMOV<rD, rD>, "mov D,D"},  // 52
    {hMOV<rD, rE>, "mov D,E"},  // 53
    {hMOV<rD, rH>, "mov D,H"},  // 54
    {hMOV<rD, rL>, "mov D,L"},  // 55
    {hMOV<rD, rM>, "mov D,M"},  // 56
    {hMOV<rD, rA>, "mov D,A"},  // 57
    {hMOV<rE, rB>, "mov E,B"},  // 58
    {hMOV<rE, rC>, "mov E,C"},  // 59
    {hMOV<rE, rD>, "mov E,D"},  // 5A
    {hMOV<rE, rE>, "mov E,E"},  // 5B
    {hMOV<rE, rH>, "mov E,H"},  // 5C
    {hMOV<rE, rL>, "mov E,L"},  // 5D
    {hMOV<rE, rM>, "mov E,M"},  // 5E
    {hMOV<rE, rA>, "mov E,A"},  // 5F
    {hMOV<rH, rB>, "mov H,B"},  // 60
    {hMOV<rH, rC>, "mov H,C"},  // 61
    {hMOV<rH, rD>, "mov H,D"},  // 62
    {hMOV<rH, rE>, "mov H,E"},  // 63
    {hMOV<rH, rH>, "mov H,H"},  // 64
    {hMOV<rH, rL>, "mov H,L"},  // 65
    {hMOV<rH, rM>, "mov H,M"},  // 66
    {hMOV<rH, rA>, "mov H,A"},  // 67
    {hMOV<rL, rB>, "mov L,B"},  // 68
    {hMOV<rL, rC>, "mov L,C"},  // 69
    {hMOV<rL, rD>, "mov L,D"},  // 6A
    {hMOV<rL, rE>, "mov L,E"},  // 6B
    {hMOV<rL, rH>, "mov L,H"},  // 6C
    {hMOV<rL, rL>, "mov L,L"},  // 6D
    {hMOV<rL, rM>, "mov L,M"},  // 6E
    {hMOV<rL, rA>, "mov L,A"},  // 6F
    {hMOV<rM, rB>, "mov M,B"},  // 70
    {hMOV<rM, rC>, "mov M,C"},  // 71
    {hMOV<rM, rD>, "mov M,D"},  // 72
    {hMOV<rM, rE>, "mov M,E"},  // 73
    {hMOV<rM, rH>, "mov M,H"},  // 74
    {hMOV<rM, rL>, "mov M,L"},  // 75
    unemulatedrow("HLT"),       // 76
    {hMOV<rM, rA>, "mov M,A"},  // 77
    {hMOV<rA, rB>, "mov A,B"},  // 78
    {hMOV<rA, rC>, "mov A,C"},  // 79
    {hMOV<rA, rD>, "mov A,D"},  // 7A
    {hMOV<rA, rE>, "mov A,E"},  // 7B
    {hMOV<rA, rH>, "mov A,H"},  // 7C
    {hMOV<rA, rL>, "mov A,L"},  // 7D
    {hMOV<rA, rM>, "mov A,M"},  // 7E
    {hMOV<rA, rA>, "mov A,A"},  // 7F
    {hADD<rB>, "add B"},        // 80
    {hADD<rC>, "add C"},        // 81
    {hADD<rD>, "add D"},        // 82
    {hADD<rE>, "add E"},        // 83
    {hADD<rH>, "add H"},        // 84
    {hADD<rL>, "add L"},        // 85
    {hADD<rM>, "add M"},        // 86
    {hADD<rA>, "add A"},        // 87
    {hADC<rB>, "adc B"},        // 88
    {hADC<rC>, "adc C"},        // 89
    {hADC<rD>, "adc D"},        // 8A
    {hADC<rE>, "adc E"},        // 8B
    {hADC<rH>, "adc H"},        // 8C
    {hADC<rL>, "adc L"},        // 8D
    {hADC<rM>, "adc M"},        // 8E
    {hADC<rA>, "adc A"},        // 8F
    {hSUB<rB>, "sub B"},        // 90
    {hSUB<rC>, "sub C"},        // 91
    {hSUB<rD>, "sub D"},        // 92
    {hSUB<rE>, "sub E"},        // 93
    {hSUB<rH>, "sub H"},        // 94
    {hSUB<rL>, "sub L"},        // 95
    {hSUB<rM>, "sub M"},        // 96
    {hSUB<rA>, "sub A"},        // 97
    {hSBB<rB>, "sbb B"},        // 98
    {hSBB<rC>, "sbb C"},        // 99
    {hSBB<rD>, "sbb D"},        // 9A
    {hSBB<rE>, "sbb E"},        // 9B
    {hSBB<rH>, "sbb H"},        // 9C
    {hSBB<rL>, "sbb L"},        // 9D
    {hSBB<rM>, "sbb M"},        // 9E
    {hSBB<rA>, "sbb A"},        // 9F
    {hANA<rB>, "ana B"},        // A0
    {hANA<rC>, "ana C"},        // A1
    {hANA<rD>, "ana D"},        // A2
    {hANA<rE>, "ana E"},        // A3
    {hANA<rH>, "ana H"},        // A4
    {hANA<rL>, "ana L"},        // A5
    {hANA<rM>, "ana M"},        // A6
    {hANA<rA>, "ana A"},        // A7
    {hXRA<rB>, "xra B"},        // A8
    {hXRA<rC>, "xra C"},        // A9
    {hXRA<rD>, "xra D"},        // AA
    {hXRA<rE>, "xra E"},        // AB
    {hXRA<rH>, "xra H"},        // AC
    {hXRA<rL>, "xra L"},        // AD
    {hXRA<rM>, "xra M"},        // AE
    {hXRA<rA>, "xra A"},        // AF
    {hORA<rB>, "ora B"},        // B0
    {hORA<rC>, "ora C"},        // B1
    {hORA<rD>, "ora D"},        // B2
    {hORA<rE>, "ora E"},        // B3
    {hORA<rH>, "ora H"},        // B4
    {hORA<rL>, "ora L"},        // B5
    {hORA<rM>, "ora M"},        // B6
    {hORA<rA>, "ora A"},        // B7
    {hCMP<rB>, "cmp B"},        // B8
    {hCMP<rC>, "cmp C"},        // B9
    {hCMP<rD>, "cmp D"},        // BA
    {hCMP<rE>, "cmp E"},        // BB
    {hCMP<rH>, "cmp H"},        // BC
    {hCMP<rL>, "cmp L"},        // BD
    {hCMP<rM>, "cmp M"},        // BE
    {hCMP<rA>, "cmp A"},        // BF
    {hRETS<0xC0>, "rnz"},       // C0
    {hPOP<pBC>, "pop B"},       // C1
    {hJMPS<0xC2>, "jnz"},       // C2
    {hJMPS<0xC3>, "jmp"},       // C3
    {hCALLS<0xC4>, "cnz"},      // C4
    {hPUSH<pBC>, "push B"},     // C5
    {hADI, "adi"},              // C6
    unemulatedrow("rst 0"),     // C7
    {hRETS<0xC8>, "rz"},        // C8
    {hRETS<0xC9>, "ret"},       // C9
    {hJMPS<0xCA>, "jz"},        // CA
    unemulatedrow("INVALID"),   // CB
    {hCALLS<0xCC>, "cz"},       // CC
    {hCALLS<0xCD>, "call"},     // CD
    {hACI, "aci"},              // CE
    unemulatedrow("rst 1"),     // CF
    {hRETS<0xD0>, "rnc"},       // D0
    {hPOP<pDE>, "pop D"},       // D1
    {hJMPS<0xD2>, "jnc"},       // D2
    unemulatedrow("out"),       // D3
    {hCALLS<0xD4>, "cnc"},      // D4
    {hPUSH<pDE>, "push D"},     // D5
    {hSUI, "sui"},              // D6
    unemulatedrow("rst 2"),     // D7
    {hRETS<0xD8>, "rc"},        // D8
    unemulatedrow("INVALID"),   // D9
    {hJMPS<0xDA>, "jc"},        // DA
    unemulatedrow("in"),        // DB
    {hCALLS<0xDC>, "cc"},       // DC
    unemulatedrow("INVALID"),   // DD
    {hSBI, "sbi"},              // DE
    unemulatedrow("rst 3"),     // DF
    {hRETS<0xE0>, "rpo"},       // E0
    {hPOP<pHL>, "pop H"},       // E1
    {hJMPS<0xE2>, "jpo"},       // E2
    {hXTHL, "xthl"},            // E3
    {hCALLS<0xE4>, "cpo"},      // E4
    {hPUSH<pHL>, "push H"},     // E5
    {hANI, "ani"},              // E6
    unemulatedrow("rst 4"),     // E7
    {hRETS<0xE8>, "rpe"},       // E8
    {hPCHL, "pchl"},            // E9
    {hJMPS<0xEA>, "jpe"},       // EA
    {hXCHG, "xchg"},            // EB
    {hCALLS<0xEC>, "cpe"},      // EC
    unemulatedrow("INVALID"),   // ED
    {hXRI, "xri"},              // EE
    unemulatedrow("rst 5"),     // EF
    {hRETS<0xF0>, "rp"},        // F0
    {hPOPPSW, "pop PSW"},       // F1
    {hJMPS<0xF2>, "jp"},        // F2
    unemulatedrow("di"),        // F3
    {hCALLS<0xF4>, "cp"},       // F4
    {hPUSHPSW, "push PSW"},     // F5
    {hORI, "ori"},              // F6
    unemulatedrow("rst 6"),     // F7
    {hRETS<0xF8>, "rm"},        // F8
    {hSPHL, "sphl"},            // F9
    {hJMPS<0xFA>, "jm"},        // FA
    unemulatedrow("??"),        // FB
    {hCALLS<0xFC>, "cm"},       // FC
    unemulatedrow("??"),        // FD
    {hCPI, "cpi"},              // FE
    unemulatedrow("??"),        // FF
}};

// False for an opcode the kit does not carry out: the rows bound to
// doUNEMULATED, and SIM, whose handler only warns and moves on. A constant
// the run loop is built from.
constexpr bool emulatedop(std::uint8_t op) { return opcodes[op].emulated; }

// Binds every opcode to doUNEMULATED, or each to its handler of the table.
void clearhandlers(task85 &t);
void loadhandlers(task85 &t);
