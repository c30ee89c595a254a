// The run history: the instructions a program ran (GO runs and single
// steps), to be stepped back. Two parts:
// - runhistory, which the drivers keep while a program runs: checkpoints of
//   the machine (registers, activity and memory) at the start of each run or
//   step that does not go on from where the last one ended, and every
//   CHECKPOINT_EVERY instructions. Going back replays the instructions from
//   the checkpoint before the point wanted, quietly (no display, log or
//   warning), which gives the machine exactly as it was; a run pays only for
//   the checkpoints.
// - stepring, the detail of single instructions: for each one the
//   registers, flags, PC and SP before it, the low byte of the T-state count,
//   and the old value of each byte it may write (at most two). A replay fills
//   it for the History list (what each instruction changed); undoing a step
//   writes those back.
#pragma once

#include "core/cpu/entries.h"
#include "core/cpu/task85.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// The memory an opcode may write, read off its encoding. A superset: a
// conditional call that is not taken, or an RST (which this kit does not
// carry out), still has its two stack bytes saved, which costs nothing when
// they do not change.
enum class memwrite : std::uint8_t {
    none,
    hl,      // MOV M,r, MVI M, INR M, DCR M: the byte at H:L
    bc,      // STAX B
    de,      // STAX D
    direct,  // STA: the byte at the operand address
    direct2, // SHLD: the operand address and the next one
    push,    // PUSH, CALL, the conditional calls, RST: SP-1 and SP-2
    xthl,    // XTHL: SP and SP+1
};

constexpr memwrite memwriteof(std::uint8_t op)
{
    if (op == 0x02)
        return memwrite::bc;
    if (op == 0x12)
        return memwrite::de;
    if (op == 0x32)
        return memwrite::direct;
    if (op == 0x22)
        return memwrite::direct2;
    if (op == 0xE3)
        return memwrite::xthl;
    const bool pushop = (op & 0xCF) == 0xC5;
    const bool callop = op == CALLOPCODE || (op & 0xC7) == 0xC4;
    const bool rstop = (op & 0xC7) == 0xC7;
    if (pushop || callop || rstop)
        return memwrite::push;
    const bool mdest = (op & 0xF8) == 0x70 && op != 0x76; // MOV M,r (0x76 is HLT)
    if (mdest || op == 0x34 || op == 0x35 || op == 0x36)
        return memwrite::hl;
    return memwrite::none;
}

// One instruction's undo record (26 bytes).
struct histstep {
    std::uint16_t pc, sp;
    std::uint16_t at[2]; // the addresses written, the first `writes` of them
    std::uint8_t a, b, c, d, e, h, l, m;
    std::uint8_t p, cy, s, z, ac;
    std::uint8_t old[2];     // what they held before
    std::uint8_t tlow;       // the low byte of stats.tstates before
    std::uint8_t writes;     // 0, 1 or 2
    std::uint8_t unemulated; // 1 when the instruction is one the kit does not carry out
};

// Fills `e` for the instruction about to run on the registers of `r` with
// memory `mem`: the registers, and the bytes opcode `op` may write.
// `tstates` is the machine's T-state count before it.
template <memwrite kind, typename Regs>
inline void notestep(histstep &e, const Regs &r, const std::uint8_t *mem, std::uint64_t tstates)
{
    e.pc = static_cast<std::uint16_t>(r.PC);
    e.sp = static_cast<std::uint16_t>(r.SP);
    e.a = r.A;
    e.b = r.B;
    e.c = r.C;
    e.d = r.D;
    e.e = r.E;
    e.h = r.H;
    e.l = r.L;
    e.m = r.M;
    e.p = r.P;
    e.cy = r.CY;
    e.s = r.S;
    e.z = r.Z;
    e.ac = r.AC;
    e.tlow = static_cast<std::uint8_t>(tstates);
    e.unemulated = 0;
    const auto one = [&](int i, std::uint16_t at) {
        e.at[i] = at;
        e.old[i] = mem[at];
    };
    const auto word = [&] { return pairaddr(mem[addr16(r.PC + 2)], mem[addr16(r.PC + 1)]); };
    if constexpr (kind == memwrite::none) {
        e.writes = 0;
    } else if constexpr (kind == memwrite::hl) {
        one(0, pairaddr(r.H, r.L));
        e.writes = 1;
    } else if constexpr (kind == memwrite::bc) {
        one(0, pairaddr(r.B, r.C));
        e.writes = 1;
    } else if constexpr (kind == memwrite::de) {
        one(0, pairaddr(r.D, r.E));
        e.writes = 1;
    } else if constexpr (kind == memwrite::direct) {
        one(0, word());
        e.writes = 1;
    } else if constexpr (kind == memwrite::direct2) {
        const std::uint16_t at = word();
        one(0, at);
        one(1, addr16(at + 1));
        e.writes = 2;
    } else if constexpr (kind == memwrite::push) {
        one(0, addr16(r.SP - 1));
        one(1, addr16(r.SP - 2));
        e.writes = 2;
    } else {
        one(0, addr16(r.SP));
        one(1, addr16(r.SP + 1));
        e.writes = 2;
    }
}

// notestep for the instruction at t.PC, whatever its opcode, with whether
// the kit carries it out; and for a monitor entry the driver has just
// served, whose byte was `entryold` before the driver wrote its return
// there.
void noteinstruction(histstep &e, const task85 &t);
void noteentry(histstep &e, const task85 &t, std::uint8_t entryold);

// Where the drivers write the steps of a slice: the next free step, and the
// ring's ends. They hand it back with commit().
struct histcursor {
    histstep *pos, *begin, *end;
    // The next step, moving on round the ring.
    histstep &take()
    {
        histstep &e = *pos;
        if (++pos == end)
            pos = begin;
        return e;
    }
};

// The newest steps, as many as it holds; the oldest go first.
class stepring {
public:
    explicit stepring(std::size_t capacity);

    std::size_t capacity() const { return ring.size(); }
    // The steps kept, at most capacity().
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }

    // The step `back` instructions ago: 0 is the newest (the last
    // instruction that ran), size() - 1 the oldest kept.
    const histstep &step(std::size_t back) const;

    // Records the instruction at t.PC, about to run through the machine's
    // handler table: the bytes its opcode may write, or at a monitor entry
    // that the driver has just served, the entry's byte as it was
    // (`entryold`) before the driver wrote its return there.
    void record(const task85 &t);
    void recordentry(const task85 &t, std::uint8_t entryold);

    // The run loop's access: a cursor at the next free step, and the
    // cursor handed back after `added` more steps.
    histcursor cursor() { return {ring.data() + head, ring.data(), ring.data() + ring.size()}; }
    void commit(const histcursor &c, std::uint64_t added);

private:
    std::vector<histstep> ring;
    std::size_t head = 0; // where the next step goes
    std::size_t count = 0;
};

// The registers, flags and memory bytes a step saved, as they were before its
// instruction, applied to `t` (the activity's counts stay).
void applystep(task85 &t, const histstep &e);

// A machine of its own beside a real one, to replay or look at: the
// registers, activity, handler table and texts of `t`, with a copy of its
// memory that the copy owns.
struct taskcopy {
    std::vector<std::uint8_t> memory;
    task85 m;
    explicit taskcopy(const task85 &t);
    // m points into memory: a copy would share it.
    taskcopy(const taskcopy &) = delete;
    taskcopy &operator=(const taskcopy &) = delete;
};

class runhistory {
public:
    // The bound by default: the last million instructions.
    static constexpr std::size_t DEFAULT_CAPACITY = 1'000'000;
    // A checkpoint at least this often in a long run, so a step back
    // replays at most so many instructions.
    static constexpr std::uint64_t CHECKPOINT_EVERY = std::uint64_t{1} << 18;
    // At most so many checkpoints (64 KiB of memory each) are kept; past
    // that the oldest go, with the instructions only they could replay.
    static constexpr std::size_t MOST_CHECKPOINTS = 256;

    explicit runhistory(std::size_t capacity = DEFAULT_CAPACITY);

    std::size_t capacity() const { return bound; }
    // The instructions that can be stepped back, at most capacity().
    std::size_t size() const { return static_cast<std::size_t>(total - oldest()); }
    bool empty() const { return size() == 0; }
    // Forgets everything: the machine's present is the start of the history.
    void clear();
    // The memory the checkpoints hold now.
    std::size_t bytes() const;

    // The drivers' part: a run or a step begins on `t`; the run executed
    // `executed` more instructions (at a slice's end, `t` up to date); it
    // ended. A run that begins where the last one did not end (GO and the
    // SSTEP prompt set PC and clear the activity) starts from a new
    // checkpoint; memory changed since (a change the user made that no one
    // reported) ends the history first.
    void beginrun(const task85 &t);
    void ran(const task85 &t, std::uint64_t executed);
    void endrun(const task85 &t);

    // Undoes the newest `n` instructions on `t` (fewer when fewer are kept),
    // leaving `t` exactly as before them: memory, registers, flags and the
    // activity's counts. Returns how many.
    std::size_t undo(task85 &t, std::size_t n);
    // Undoes instructions until `stop` holds for the state reached, or to the
    // start of the history; at least one. Returns how many were undone.
    std::size_t undountil(task85 &t, const std::function<bool(const task85 &)> &stop);

    // The newest `count` instructions in detail, newest first (fewer when
    // fewer are kept), replayed on a copy of `t`: `t` is not changed.
    std::vector<histstep> recent(const task85 &t, std::size_t count) const;
    // The machine as it was `back` instructions ago (at most size()), into
    // `view`, a machine with memory of its own (a taskcopy's). The machine
    // is not changed.
    void stateat(std::size_t back, task85 &view) const;

private:
    struct checkpoint {
        std::uint64_t index; // the instructions recorded before it
        task85 regs;         // registers, flags and activity; no memory
        std::vector<std::uint8_t> memory;
    };
    std::uint64_t oldest() const;
    void takecheckpoint(const task85 &t);
    // The last checkpoint at or before `index`.
    const checkpoint &pointbefore(std::uint64_t index) const;
    // Puts `m` at `index`: the checkpoint before it, then the replay.
    void seek(task85 &m, std::uint64_t index) const;
    void notepresent(const task85 &t);

    std::size_t bound;
    std::deque<checkpoint> points;
    std::uint64_t total = 0;      // instructions recorded since the history began
    std::uint64_t dropped = 0;    // of them, the oldest that the bound let go
    std::uint64_t sincepoint = 0; // of them since the last checkpoint
    task85 present{};             // registers and activity where the last run ended
    std::uint64_t presentsum = 0; // and a checksum of memory there
};
