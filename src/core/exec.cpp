/*
 * Runs programs on the machine record, one instruction at a time, and logs what they do. runtask
 * and steptask share one path: open the log, trace the state, serve a monitor entry if PC is at
 * one, then dispatch through the record's handler table, and close the log. Both look for the stop
 * opcode before executing, so it is never dispatched. The global logstream is changed by beginlog
 * and endlog around each run or step, so two drivers must not be active at once. The handler table
 * has to be filled before either is called.
 */
#include "core/exec.h"

#include "core/regfile.h"
#include "diag/diag.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Either of these being nonzero turns on the trace line before each instruction; see tracing().
int tracelevel = 1;
int traceflag = 1;

#ifndef TAVRO_LOG_CAP
// 128 << 20 is 134,217,728 bytes, or 128 MiB. A build can define another figure, and logcap, being
// a variable, can also be changed while the program is running.
#define TAVRO_LOG_CAP (128u << 20)
#endif
std::uint64_t logcap = TAVRO_LOG_CAP;

// ---------------------------------------------------------------------------
// NOP and SIM, the two emulated instructions of the driver's own table part.

inline void doNOP(const regfile &r) { advance(r.t, 1); }

// The interrupt masks that SIM would set are not modelled: registers, flags and memory stay as
// they are and only PC moves.
inline void doSIM(const regfile &r)
{
    warnf("SIM not emulated");
    advance(r.t, 1);
}

namespace {
void hNOP(task85 &t) { doNOP(regs(t)); }
void hSIM(task85 &t) { doSIM(regs(t)); }
} // namespace

// Stands in for every opcode without a handler of its own. It needs opnames filled, since the
// warning prints the mnemonic, and it has to report before advancing, while PC still names the
// instruction. PC passes the opcode byte only: with C3 10 40 at 4000, the next fetch is the 10 at
// 4001.
void doUNEMULATED(task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    warnf("WARNING:0x%02X(%s) at %04X not yet emulated!", op, t.opnames[op], t.PC);
    advance(t, 1);
}

// ---------------------------------------------------------------------------
// The opcode table: handler and mnemonic text of every opcode.

const std::array<opcoderow, 256> opcodes = {{
    {hNOP, "nop"}, // 00
    {doUNEMULATED, "lxi B"}, // 01
    {doUNEMULATED, "stax B"}, // 02
    {doUNEMULATED, "inx B"}, // 03
    {doUNEMULATED, "inr B"}, // 04
    {doUNEMULATED, "dcr B"}, // 05
    {doUNEMULATED, "mvi B"}, // 06
    {doUNEMULATED, "rlc"}, // 07
    {doUNEMULATED, "INVALID"}, // 08
    {doUNEMULATED, "dad B"}, // 09
    {doUNEMULATED, "ldax B"}, // 0A
    {doUNEMULATED, "dcx B"}, // 0B
    {doUNEMULATED, "inr C"}, // 0C
    {doUNEMULATED, "dcr C"}, // 0D
    {doUNEMULATED, "mvi C"}, // 0E
    {doUNEMULATED, "rrc"}, // 0F
    {doUNEMULATED, "INVALID"}, // 10
    {doUNEMULATED, "lxi D"}, // 11
    {doUNEMULATED, "stax D"}, // 12
    {doUNEMULATED, "inx D"}, // 13
    {doUNEMULATED, "inr D"}, // 14
    {doUNEMULATED, "dcr D"}, // 15
    {doUNEMULATED, "mvi D"}, // 16
    {doUNEMULATED, "ral"}, // 17
    {doUNEMULATED, "INVALID"}, // 18
    {doUNEMULATED, "dad D"}, // 19
    {doUNEMULATED, "ldax D"}, // 1A
    {doUNEMULATED, "dcx D"}, // 1B
    {doUNEMULATED, "inr E"}, // 1C
    {doUNEMULATED, "dcr E"}, // 1D
    {doUNEMULATED, "mvi E"}, // 1E
    {doUNEMULATED, "rar"}, // 1F
    {doUNEMULATED, "rim"}, // 20
    {doUNEMULATED, "lxi H"}, // 21
    {doUNEMULATED, "shld"}, // 22
    {doUNEMULATED, "inx H"}, // 23
    {doUNEMULATED, "inr H"}, // 24
    {doUNEMULATED, "dcr H"}, // 25
    {doUNEMULATED, "mvi H"}, // 26
    {doUNEMULATED, "daa"}, // 27
    {doUNEMULATED, "INVALID"}, // 28
    {doUNEMULATED, "dad H"}, // 29
    {doUNEMULATED, "lhld"}, // 2A
    {doUNEMULATED, "dcx H"}, // 2B
    {doUNEMULATED, "inr L"}, // 2C
    {doUNEMULATED, "dcr L"}, // 2D
    {doUNEMULATED, "mvi L"}, // 2E
    {doUNEMULATED, "cma"}, // 2F
    {hSIM, "sim"}, // 30
    {doUNEMULATED, "lxi SP"}, // 31
    {doUNEMULATED, "sta"}, // 32
    {doUNEMULATED, "inx SP"}, // 33
    {doUNEMULATED, "inr M"}, // 34
    {doUNEMULATED, "dcr M"}, // 35
    {doUNEMULATED, "mvi M"}, // 36
    {doUNEMULATED, "stc"}, // 37
    {doUNEMULATED, "??"}, // 38
    {doUNEMULATED, "dad SP"}, // 39
    {doUNEMULATED, "lda"}, // 3A
    {doUNEMULATED, "dcx SP"}, // 3B
    {doUNEMULATED, "inr A"}, // 3C
    {doUNEMULATED, "dcr A"}, // 3D
    {doUNEMULATED, "mvi A"}, // 3E
    {doUNEMULATED, "cmc"}, // 3F
    {doUNEMULATED, "mov B,B"}, // 40
    {doUNEMULATED, "mov B,C"}, // 41
    {doUNEMULATED, "mov B,D"}, // 42
    {doUNEMULATED, "mov B,E"}, // 43
    {doUNEMULATED, "mov B,H"}, // 44
    {doUNEMULATED, "mov B,L"}, // 45
    {doUNEMULATED, "mov B,M"}, // 46
    {doUNEMULATED, "mov B,A"}, // 47
    {doUNEMULATED, "mov C,B"}, // 48
    {doUNEMULATED, "mov C,C"}, // 49
    {doUNEMULATED, "mov C,D"}, // 4A
    {doUNEMULATED, "mov C,E"}, // 4B
    {doUNEMULATED, "mov C,H"}, // 4C
    {doUNEMULATED, "mov C,L"}, // 4D
    {doUNEMULATED, "mov C,M"}, // 4E
    {doUNEMULATED, "mov C,A"}, // 4F
    {doUNEMULATED, "mov D,B"}, // 50
    {doUNEMULATED, "mov D,C"}, // 51
    {doUNEMULATED, "mov D,D"}, // 52
    {doUNEMULATED, "mov D,E"}, // 53
    {doUNEMULATED, "mov D,H"}, // 54
    {doUNEMULATED, "mov D,L"}, // 55
    {doUNEMULATED, "mov D,M"}, // 56
    {doUNEMULATED, "mov D,A"}, // 57
    {doUNEMULATED, "mov E,B"}, // 58
    {doUNEMULATED, "mov E,C"}, // 59
    {doUNEMULATED, "mov E,D"}, // 5A
    {doUNEMULATED, "mov E,E"}, // 5B
    {doUNEMULATED, "mov E,H"}, // 5C
    {doUNEMULATED, "mov E,L"}, // 5D
    {doUNEMULATED, "mov E,M"}, // 5E
    {doUNEMULATED, "mov E,A"}, // 5F
    {doUNEMULATED, "mov H,B"}, // 60
    {doUNEMULATED, "mov H,C"}, // 61
    {doUNEMULATED, "mov H,D"}, // 62
    {doUNEMULATED, "mov H,E"}, // 63
    {doUNEMULATED, "mov H,H"}, // 64
    {doUNEMULATED, "mov H,L"}, // 65
    {doUNEMULATED, "mov H,M"}, // 66
    {doUNEMULATED, "mov H,A"}, // 67
    {doUNEMULATED, "mov L,B"}, // 68
    {doUNEMULATED, "mov L,C"}, // 69
    {doUNEMULATED, "mov L,D"}, // 6A
    {doUNEMULATED, "mov L,E"}, // 6B
    {doUNEMULATED, "mov L,H"}, // 6C
    {doUNEMULATED, "mov L,L"}, // 6D
    {doUNEMULATED, "mov L,M"}, // 6E
    {doUNEMULATED, "mov L,A"}, // 6F
    {doUNEMULATED, "mov M,B"}, // 70
    {doUNEMULATED, "mov M,C"}, // 71
    {doUNEMULATED, "mov M,D"}, // 72
    {doUNEMULATED, "mov M,E"}, // 73
    {doUNEMULATED, "mov M,H"}, // 74
    {doUNEMULATED, "mov M,L"}, // 75
    {doUNEMULATED, "HLT"}, // 76
    {doUNEMULATED, "mov M,A"}, // 77
    {doUNEMULATED, "mov A,B"}, // 78
    {doUNEMULATED, "mov A,C"}, // 79
    {doUNEMULATED, "mov A,D"}, // 7A
    {doUNEMULATED, "mov A,E"}, // 7B
    {doUNEMULATED, "mov A,H"}, // 7C
    {doUNEMULATED, "mov A,L"}, // 7D
    {doUNEMULATED, "mov A,M"}, // 7E
    {doUNEMULATED, "mov A,A"}, // 7F
    {doUNEMULATED, "add B"}, // 80
    {doUNEMULATED, "add C"}, // 81
    {doUNEMULATED, "add D"}, // 82
    {doUNEMULATED, "add E"}, // 83
    {doUNEMULATED, "add H"}, // 84
    {doUNEMULATED, "add L"}, // 85
    {doUNEMULATED, "add M"}, // 86
    {doUNEMULATED, "add A"}, // 87
    {doUNEMULATED, "adc B"}, // 88
    {doUNEMULATED, "adc C"}, // 89
    {doUNEMULATED, "adc D"}, // 8A
    {doUNEMULATED, "adc E"}, // 8B
    {doUNEMULATED, "adc H"}, // 8C
    {doUNEMULATED, "adc L"}, // 8D
    {doUNEMULATED, "adc M"}, // 8E
    {doUNEMULATED, "adc A"}, // 8F
    {doUNEMULATED, "sub B"}, // 90
    {doUNEMULATED, "sub C"}, // 91
    {doUNEMULATED, "sub D"}, // 92
    {doUNEMULATED, "sub E"}, // 93
    {doUNEMULATED, "sub H"}, // 94
    {doUNEMULATED, "sub L"}, // 95
    {doUNEMULATED, "sub M"}, // 96
    {doUNEMULATED, "sub A"}, // 97
    {doUNEMULATED, "sbb B"}, // 98
    {doUNEMULATED, "sbb C"}, // 99
    {doUNEMULATED, "sbb D"}, // 9A
    {doUNEMULATED, "sbb E"}, // 9B
    {doUNEMULATED, "sbb H"}, // 9C
    {doUNEMULATED, "sbb L"}, // 9D
    {doUNEMULATED, "sbb M"}, // 9E
    {doUNEMULATED, "sbb A"}, // 9F
    {doUNEMULATED, "ana B"}, // A0
    {doUNEMULATED, "ana C"}, // A1
    {doUNEMULATED, "ana D"}, // A2
    {doUNEMULATED, "ana E"}, // A3
    {doUNEMULATED, "ana H"}, // A4
    {doUNEMULATED, "ana L"}, // A5
    {doUNEMULATED, "ana M"}, // A6
    {doUNEMULATED, "ana A"}, // A7
    {doUNEMULATED, "xra B"}, // A8
    {doUNEMULATED, "xra C"}, // A9
    {doUNEMULATED, "xra D"}, // AA
    {doUNEMULATED, "xra E"}, // AB
    {doUNEMULATED, "xra H"}, // AC
    {doUNEMULATED, "xra L"}, // AD
    {doUNEMULATED, "xra M"}, // AE
    {doUNEMULATED, "xra A"}, // AF
    {doUNEMULATED, "ora B"}, // B0
    {doUNEMULATED, "ora C"}, // B1
    {doUNEMULATED, "ora D"}, // B2
    {doUNEMULATED, "ora E"}, // B3
    {doUNEMULATED, "ora H"}, // B4
    {doUNEMULATED, "ora L"}, // B5
    {doUNEMULATED, "ora M"}, // B6
    {doUNEMULATED, "ora A"}, // B7
    {doUNEMULATED, "cmp B"}, // B8
    {doUNEMULATED, "cmp C"}, // B9
    {doUNEMULATED, "cmp D"}, // BA
    {doUNEMULATED, "cmp E"}, // BB
    {doUNEMULATED, "cmp H"}, // BC
    {doUNEMULATED, "cmp L"}, // BD
    {doUNEMULATED, "cmp M"}, // BE
    {doUNEMULATED, "cmp A"}, // BF
    {doUNEMULATED, "rnz"}, // C0
    {doUNEMULATED, "pop B"}, // C1
    {doUNEMULATED, "jnz"}, // C2
    {doUNEMULATED, "jmp"}, // C3
    {doUNEMULATED, "cnz"}, // C4
    {doUNEMULATED, "push B"}, // C5
    {doUNEMULATED, "adi"}, // C6
    {doUNEMULATED, "rst 0"}, // C7
    {doUNEMULATED, "rz"}, // C8
    {doUNEMULATED, "ret"}, // C9
    {doUNEMULATED, "jz"}, // CA
    {doUNEMULATED, "INVALID"}, // CB
    {doUNEMULATED, "cz"}, // CC
    {doUNEMULATED, "call"}, // CD
    {doUNEMULATED, "aci"}, // CE
    {doUNEMULATED, "rst 1"}, // CF
    {doUNEMULATED, "rnc"}, // D0
    {doUNEMULATED, "pop D"}, // D1
    {doUNEMULATED, "jnc"}, // D2
    {doUNEMULATED, "out"}, // D3
    {doUNEMULATED, "cnc"}, // D4
    {doUNEMULATED, "push D"}, // D5
    {doUNEMULATED, "sui"}, // D6
    {doUNEMULATED, "rst 2"}, // D7
    {doUNEMULATED, "rc"}, // D8
    {doUNEMULATED, "INVALID"}, // D9
    {doUNEMULATED, "jc"}, // DA
    {doUNEMULATED, "in"}, // DB
    {doUNEMULATED, "cc"}, // DC
    {doUNEMULATED, "INVALID"}, // DD
    {doUNEMULATED, "sbi"}, // DE
    {doUNEMULATED, "rst 3"}, // DF
    {doUNEMULATED, "rpo"}, // E0
    {doUNEMULATED, "pop H"}, // E1
    {doUNEMULATED, "jpo"}, // E2
    {doUNEMULATED, "xthl"}, // E3
    {doUNEMULATED, "cpo"}, // E4
    {doUNEMULATED, "push H"}, // E5
    {doUNEMULATED, "ani"}, // E6
    {doUNEMULATED, "rst 4"}, // E7
    {doUNEMULATED, "rpe"}, // E8
    {doUNEMULATED, "pchl"}, // E9
    {doUNEMULATED, "jpe"}, // EA
    {doUNEMULATED, "xchg"}, // EB
    {doUNEMULATED, "cpe"}, // EC
    {doUNEMULATED, "INVALID"}, // ED
    {doUNEMULATED, "xri"}, // EE
    {doUNEMULATED, "rst 5"}, // EF
    {doUNEMULATED, "rp"}, // F0
    {doUNEMULATED, "pop PSW"}, // F1
    {doUNEMULATED, "jp"}, // F2
    {doUNEMULATED, "di"}, // F3
    {doUNEMULATED, "cp"}, // F4
    {doUNEMULATED, "push PSW"}, // F5
    {doUNEMULATED, "ori"}, // F6
    {doUNEMULATED, "rst 6"}, // F7
    {doUNEMULATED, "rm"}, // F8
    {doUNEMULATED, "sphl"}, // F9
    {doUNEMULATED, "jm"}, // FA
    {doUNEMULATED, "??"}, // FB
    {doUNEMULATED, "cm"}, // FC
    {doUNEMULATED, "??"}, // FD
    {doUNEMULATED, "cpi"}, // FE
    {doUNEMULATED, "??"}, // FF
}};

// dispatch calls its table slot without a null test, and a record fresh from calloc holds null
// pointers, so every slot needs a callable handler from the start. With this table even opcode 00
// logs a warning.
void clearhandlers(task85 &t)
{
    for (auto &h : t.ophandlers)
        h = doUNEMULATED;
}

// Copies the handlers from opcodes into the record. Neither runtask nor steptask does this, so it
// has to happen after newtask or inittask and before the first instruction; otherwise the bindings
// of clearhandlers remain in force.
void loadhandlers(task85 &t)
{
    for (int op = 0; op < 256; ++op)
        t.ophandlers[op] = opcodes[op].handler;
}

// ---------------------------------------------------------------------------
// Trace lines. A fixed template is patched from a table of hex pairs, so a
// line costs a few stores and one buffered write, and nothing is allocated.

namespace {

// Two characters for each byte value, worked out at compile time. The pairs carry no terminating
// zero, so they can only be copied by length, not used as strings.
struct hexpairs {
    char pair[256][2];
    constexpr hexpairs() : pair{}
    {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            // The high half of the byte comes first: 0x4F gives '4' and then 'F'.
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 15];
        }
    }
};
constexpr hexpairs HEX;

// The offsets in tracetask are positions in this text: the digits after "PC:" start at 3, those
// after "SP:" at 11, the opcode's at 77. Any change of a label or a space here moves them, and the
// numbers there have to follow.
constexpr char TEMPLATE[] = "PC:0000 SP:0000  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00"
                            "  CF:0 ZF:0 PF:0  op:00 ";
// sizeof counts the closing zero, which is left out, so this is 80 and the mnemonic begins at
// position 80.
constexpr std::size_t FIXEDLEN = sizeof TEMPLATE - 1;

inline void put2(char *at, std::uint8_t v) { std::memcpy(at, HEX.pair[v], 2); }
inline void put4(char *at, std::int32_t v)
{
    // High byte first: 20FF is written as "20" and then "FF". The casts drop anything above 16
    // bits.
    put2(at, static_cast<std::uint8_t>(v >> 8));
    put2(at + 2, static_cast<std::uint8_t>(v));
}
// Takes the second digit of the pair, so a flag of 1 prints as "1".
inline void put1(char *at, std::uint8_t v) { *at = HEX.pair[v & 15][1]; }

} // namespace

// Writes one line for the state as it stands and returns its length, which tracebudget adds up.
// The opcode shown is the one at PC, so a line written before dispatch names the instruction about
// to execute. M comes from the record's working copy, which can differ from the byte at HL when no
// handler has refreshed it. S and AC are not shown.
std::size_t tracetask(const task85 &t)
{
    char line[FIXEDLEN + 64];
    std::memcpy(line, TEMPLATE, FIXEDLEN);
    const std::uint8_t op = t.memory[t.PC];
    put4(line + 3, t.PC);
    put4(line + 11, t.SP);
    put2(line + 19, t.A);
    put2(line + 24, t.B);
    put2(line + 29, t.C);
    put2(line + 34, t.D);
    put2(line + 39, t.E);
    put2(line + 44, t.H);
    put2(line + 49, t.L);
    put2(line + 54, t.M);
    put1(line + 61, t.CY);
    put1(line + 66, t.Z);
    put1(line + 71, t.P);
    put2(line + 77, op);
    const char *name = t.opnames[op];
    std::size_t len = std::strlen(name);
    // The buffer has 64 bytes after the template: at most 63 for the mnemonic and one for the
    // newline. A longer text is cut, not refused.
    if (len > sizeof line - FIXEDLEN - 1)
        len = sizeof line - FIXEDLEN - 1;
    std::memcpy(line + FIXEDLEN, name, len);
    line[FIXEDLEN + len] = '\n';
    const std::size_t total = FIXEDLEN + len + 1;
    // The unlocked call skips the stream's lock on every line, so no other thread may write to
    // logstream meanwhile. The result is not checked: the length returned is what was meant to be
    // written.
    fwrite_unlocked(line, 1, total, logstream);
    return total;
}

// ---------------------------------------------------------------------------
// The log file.

std::FILE *openlog(bool truncate)
{
    // O_TRUNC is left out on purpose of order: an existing file keeps its contents until the
    // checks below have accepted it, and only then does ftruncate empty it. O_NOFOLLOW makes a
    // symbolic link fail with ELOOP, which gets its own wording.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? 0 : O_APPEND);
    const int fd = ::open(logpath.c_str(), flags, 0600);
    const char *refusal = nullptr;
    if (fd < 0) {
        refusal = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    } else {
        struct stat st {};
        // The checks look at the open descriptor, not at the path again, so they describe the very
        // file that will be written.
        if (::fstat(fd, &st) != 0)
            refusal = std::strerror(errno);
        else if (!S_ISREG(st.st_mode))
            refusal = "it is not a regular file";
        else if (st.st_uid != ::geteuid())
            refusal = "it belongs to another user";
        else if (truncate && ::ftruncate(fd, 0) != 0)
            refusal = std::strerror(errno);
    }
    std::FILE *f = nullptr;
    if (refusal == nullptr) {
        // fdopen does not truncate, even with "w+". On success the stream owns fd, and fclose
        // closes both; on failure fd is still ours and is closed below.
        f = ::fdopen(fd, truncate ? "w+" : "a");
        if (f == nullptr)
            refusal = std::strerror(errno);
    }
    if (f == nullptr) {
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "Tavro: log %s not opened: %s; writing to standard error\n",
                     logpath.c_str(), refusal);
        return nullptr;
    }
    // The buffer has to be set before the first output on the stream. Being fully buffered at 1
    // MiB, lines may reach the file only when endlog closes it.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    return f;
}

namespace {

// Opens the log and makes it logstream (standard error when it cannot open).
void beginlog(bool truncate)
{
    std::FILE *f = openlog(truncate);
    logstream = f != nullptr ? f : stderr;
}

void endlog()
{
    // Standard error is the fallback and must stay open. Setting logstream back to it afterwards
    // leaves no pointer to a closed stream for later messages.
    if (logstream != stderr)
        std::fclose(logstream);
    logstream = stderr;
}

inline bool tracing() { return tracelevel != 0 || traceflag != 0; }

// Serves the monitor entry at PC, if any. Returns true at the
// return-to-monitor entry, where the driver ends without executing.
inline bool serveentry(task85 &t, DisplayServices &ds)
{
    // For the two display entries the service is done here, then RETOPCODE is put at the entry and
    // false lets the driver dispatch that byte as the next instruction. It is stored on each
    // visit, so whatever a program left at that address is replaced. At RETURNENTRY nothing is
    // executed and PC stays there.
    switch (t.PC) {
    case CLEARENTRY:
        ds.clearDisplay();
        t.memory[CLEARENTRY] = RETOPCODE;
        return false;
    case CHARENTRY:
        ds.appendChar(t.A);
        t.memory[CHARENTRY] = RETOPCODE;
        return false;
    case RETURNENTRY:
        return true;
    default:
        return false;
    }
}

// PC indexes memory directly, so every handler has to leave it within 0000 to FFFF, as advance
// does by masking.
inline void dispatch(task85 &t) { t.ophandlers[t.memory[t.PC]](t); }

// Writes trace lines until one run has written `logcap` bytes of them; then
// one line says why tracing stopped, and the rest of the run is untraced.
struct tracebudget {
    std::uint64_t written = 0;
    bool capped = false;

    void trace(const task85 &t)
    {
        if (capped)
            return;
        written += tracetask(t);
        // The test follows the write, so the total can pass the cap by part of a line. With a cap
        // of 100 and 84-byte "nop" lines, the first leaves 84 and the second reaches 168, which
        // stops tracing. Only trace lines are counted, not warnings.
        if (written >= logcap) {
            capped = true;
            warnf("TRACE STOPPED: this run has written %llu bytes of trace lines, the limit of "
                  "the log; the program goes on without tracing",
                  static_cast<unsigned long long>(written));
        }
    }
};

} // namespace

// Runs until the return entry, the stop opcode, a spent budget or a stop request. Work goes in
// slices so that control is consulted between them and not at every instruction. Without a control
// there is no budget and no way to ask for a stop.
int runtask(task85 &t, DisplayServices &ds, runcontrol *control)
{
    // Truncating means the log holds this run alone, without earlier runs or steps.
    beginlog(true);
    // Read once, so changing the trace settings during a run has no effect until the next.
    const bool traced = tracing();
    tracebudget budget;
    std::uint64_t executed = 0;
    // This value stands unless the loop finds a better reason, so both a spent budget and a stop
    // request are reported as interrupted.
    int result = RUN_INTERRUPTED;

    if (t.memory[t.PC] == STOPOPCODE) {
        result = RUN_STOPPED;
    } else {
        const std::uint64_t limit = control != nullptr ? control->limit : 0;
        for (;;) {
            std::uint64_t slice = runcontrol::SLICE;
            // A limit of 0 means none. Otherwise the last slice is shortened to fit: with a limit
            // of SLICE + 5, the slices are SLICE, 5 and then 0, which ends the loop. As executed
            // never passes limit, the subtraction cannot wrap.
            if (limit != 0 && limit - executed < slice)
                slice = limit - executed;
            if (slice == 0)
                break; // the budget is spent
            std::uint64_t i = 0;
            for (; i < slice; ++i) {
                if (traced)
                    budget.trace(t);
                if (serveentry(t, ds)) {
                    result = RUN_RETURNED;
                    break;
                }
                dispatch(t);
                if (t.memory[t.PC] == STOPOPCODE) {
                    // The break skips the loop's own increment, yet the instruction just
                    // dispatched was carried out and has to be counted. The return entry above
                    // needs no such step, since nothing was executed there.
                    ++i;
                    result = RUN_STOPPED;
                    break;
                }
            }
            executed += i;
            if (result != RUN_INTERRUPTED)
                break;
            if (control != nullptr) {
                // onslice runs before the flag is read, so a stop it requests takes effect at
                // once; one set from elsewhere waits for the end of the current slice. Relaxed
                // order is enough because the flag alone is read, with no other data depending on
                // it.
                if (control->onslice)
                    control->onslice();
                if (control->stop.load(std::memory_order_relaxed))
                    break;
            }
        }
    }
    // The state at the stop opcode gets a line even with tracing off or capped, so the log shows
    // the final registers.
    if (result == RUN_STOPPED)
        tracetask(t);
    // Written once, after the loop; onslice cannot follow progress through it.
    if (control != nullptr)
        control->executed = executed;
    endlog();
    return result;
}

// Executes at most one instruction. At the stop opcode it does nothing and writes no trace line;
// at a display entry it both serves the entry and dispatches the byte there.
int steptask(task85 &t, DisplayServices &ds)
{
    // Opened for appending, so successive steps build up one log.
    beginlog(false);
    int result = STEP_EXECUTED;
    if (t.memory[t.PC] == STOPOPCODE) {
        result = STEP_AT_STOP;
    } else {
        if (tracing())
            tracetask(t);
        if (serveentry(t, ds)) {
            result = STEP_RETURNED;
        } else {
            dispatch(t);
            // The line for the state after the instruction is written whether or not tracing is
            // on; with tracing, a step therefore leaves two lines, before and after.
            tracetask(t);
        }
    }
    endlog();
    return result;
}
