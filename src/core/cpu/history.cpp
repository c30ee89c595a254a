/*
 * Steps a machine back by restoring a checkpoint and running forward again to the instruction
 * wanted. Positions are instruction counts since the history began: `total` is the present, and
 * the checkpoints lie in ascending order of index. A run calls beginrun, then ran as instructions
 * execute, then endrun, which notes the registers and a memory checksum for the next beginrun to
 * compare. The ring of undo records is separate: runhistory builds one only in recent, where a
 * replay fills it.
 */
#include "core/cpu/history.h"

#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/registers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// notestep for each opcode's kind of write, chosen at run time.
using notefn = void (*)(histstep &, const task85 &, const std::uint8_t *, std::uint64_t);

template <std::size_t... op>
constexpr std::array<notefn, 256> notetable(std::index_sequence<op...>)
{
    // One instantiation per opcode value, in order, so the opcode itself is the index.
    return {{&notestep<memwriteof(static_cast<std::uint8_t>(op)), task85>...}};
}
constexpr std::array<notefn, 256> NOTES = notetable(std::make_index_sequence<256>{});

} // namespace

// At least one slot, since step() divides by the size and a cursor must have a step to hand out.
stepring::stepring(std::size_t capacity)
    : ring(capacity > 0 ? capacity : 1)
{}

const histstep &stepring::step(std::size_t back) const
{
    const std::size_t n = ring.size();
    // Adding `n` first keeps the unsigned subtraction from wrapping. With 4 slots, head 1 and back
    // 2: (1 + 4 - 1 - 2) % 4 = slot 2.
    return ring[(head + n - 1 - back % n) % n];
}

void noteinstruction(histstep &e, const task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    NOTES[op](e, t, t.memory, t.stats.tstates);
    e.unemulated = emulatedop(op) ? 0 : 1;
}

void noteentry(histstep &e, const task85 &t, std::uint8_t entryold)
{
    // This sets `writes` to 0, so the entry's byte is filled in after it. The old value has to be
    // passed in, because memory already holds the driver's return.
    notestep<memwrite::none>(e, t, t.memory, t.stats.tstates);
    e.at[0] = static_cast<std::uint16_t>(t.PC);
    e.old[0] = entryold;
    e.writes = 1;
}

void stepring::record(const task85 &t)
{
    histcursor c = cursor();
    noteinstruction(c.take(), t);
    commit(c, 1);
}

void stepring::recordentry(const task85 &t, std::uint8_t entryold)
{
    histcursor c = cursor();
    noteentry(c.take(), t, entryold);
    commit(c, 1);
}

void stepring::commit(const histcursor &c, std::uint64_t added)
{
    head = static_cast<std::size_t>(c.pos - ring.data());
    // Compares against the room left, so a large `added` cannot overflow the sum. With 4 slots and
    // 3 kept, adding 2 gives 4.
    count = added >= ring.size() - count ? ring.size() : count + static_cast<std::size_t>(added);
}

void applystep(task85 &t, const histstep &e)
{
    for (int i = e.writes - 1; i >= 0; --i)
        t.memory[e.at[i]] = e.old[i];
    t.PC = e.pc;
    t.SP = e.sp;
    t.A = e.a;
    t.B = e.b;
    t.C = e.c;
    t.D = e.d;
    t.E = e.e;
    t.H = e.h;
    t.L = e.l;
    t.M = e.m;
    t.P = e.p;
    t.CY = e.cy;
    t.S = e.s;
    t.Z = e.z;
    t.AC = e.ac;
}

// ---------------------------------------------------------------------------
// runhistory

namespace {

// A checksum of memory, to see that nothing changed it between two runs.
std::uint64_t memorysum(const std::uint8_t *memory)
{
    std::uint64_t sum = 0xCBF29CE484222325ULL;
    for (std::size_t at = 0; at < MEMSIZE; at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, memory + at, sizeof word);
        // The running sum enters each product, so the order of the words counts too; the shift
        // brings high bits down, which multiplication alone never does.
        sum = (sum ^ word) * 0x100000001B3ULL + (sum >> 29);
    }
    return sum;
}

// The registers, flags and activity of `from` into `to`; not the memory,
// the handler table or the texts.
void copystate(task85 &to, const task85 &from)
{
    copyregisters(to, from);
    to.stats = from.stats;
}

bool samestate(const task85 &a, const task85 &b)
{
    // The activity counts are compared as well, so a run restarted at the same PC with cleared
    // counts is not taken for a continuation.
    return a.PC == b.PC && a.SP == b.SP && a.A == b.A && a.B == b.B && a.C == b.C && a.D == b.D &&
           a.E == b.E && a.H == b.H && a.L == b.L && a.M == b.M && a.P == b.P && a.CY == b.CY && a.S == b.S &&
           a.Z == b.Z && a.AC == b.AC && a.stats.instructions == b.stats.instructions &&
           a.stats.tstates == b.stats.tstates && a.stats.unemulated == b.stats.unemulated;
}

} // namespace

taskcopy::taskcopy(const task85 &t)
    : memory(t.memory, t.memory + MEMSIZE)
    , m(t)
{
    // Copying `t` copied its memory pointer too; until this line `m` would write into the real
    // machine's memory.
    m.memory = memory.data();
}

runhistory::runhistory(std::size_t capacity)
    : bound(capacity > 0 ? capacity : 1)
{}

void runhistory::clear()
{
    points.clear();
    total = 0;
    dropped = 0;
    sincepoint = 0;
}

std::size_t runhistory::bytes() const { return points.size() * (sizeof(checkpoint) + MEMSIZE); }

std::uint64_t runhistory::oldest() const
{
    if (points.empty())
        return total;
    return std::max(dropped, points.front().index);
}

void runhistory::takecheckpoint(const task85 &t)
{
    checkpoint &p = points.emplace_back();
    p.index = total;
    copystate(p.regs, t);
    p.memory.assign(t.memory, t.memory + MEMSIZE);
    sincepoint = 0;
    // The oldest go when the next one alone can replay what is kept, or
    // when there are too many.
    while (points.size() > 1 && (points[1].index <= dropped || points.size() > MOST_CHECKPOINTS))
        points.pop_front();
}

void runhistory::notepresent(const task85 &t)
{
    copystate(present, t);
    presentsum = memorysum(t.memory);
}

void runhistory::beginrun(const task85 &t)
{
    // The old checkpoints cannot replay over memory that was altered in between, so they go before
    // a new one is taken.
    if (!points.empty() && memorysum(t.memory) != presentsum) {
        clear();
    }
    if (points.empty() || !samestate(present, t))
        takecheckpoint(t);
}

void runhistory::ran(const task85 &t, std::uint64_t executed)
{
    total += executed;
    sincepoint += executed;
    // With a bound of 1,000,000 and a total of 1,016,384, `dropped` becomes 16,384.
    if (total - dropped > bound)
        dropped = total - bound;
    if (sincepoint >= CHECKPOINT_EVERY)
        takecheckpoint(t);
}

void runhistory::endrun(const task85 &t) { notepresent(t); }

const runhistory::checkpoint &runhistory::pointbefore(std::uint64_t index) const
{
    // Finds the first checkpoint past `index` and goes one back; of several with the same index,
    // that is the latest. `index` must not lie before the first checkpoint, which callers ensure
    // by staying at or above oldest().
    auto it = std::upper_bound(points.begin(), points.end(), index,
                               [](std::uint64_t i, const checkpoint &p) { return i < p.index; });
    return *std::prev(it);
}

void runhistory::seek(task85 &m, std::uint64_t index) const
{
    const checkpoint &p = pointbefore(index);
    copystate(m, p.regs);
    std::memcpy(m.memory, p.memory.data(), MEMSIZE);
    // No checkpoint lies between `p` and `index`, so the replay never runs across a point where a
    // run began afresh. For index 300,000 and a checkpoint at 262,144 it runs 37,856 instructions.
    replaytask(m, index - p.index);
}

std::size_t runhistory::undo(task85 &t, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size()));
    if (n == 0)
        return 0;
    const std::uint64_t target = total - n;
    seek(t, target);
    // Checkpoints past the target describe undone instructions. The one seek used is at or before
    // the target, so the loop stops there at the latest.
    while (points.back().index > target)
        points.pop_back();
    total = target;
    sincepoint = total - points.back().index;
    // Makes the state reached the present, so the next run can go on from it without a new
    // checkpoint.
    notepresent(t);
    return n;
}

std::size_t runhistory::undountil(task85 &t, const std::function<bool(const task85 &)> &stop)
{
    const std::uint64_t first = oldest();
    std::uint64_t end = total; // the states before it are the candidates
    taskcopy s(t);
    // Goes through the segments between checkpoints from the newest back, but replays each one
    // forward. `end` is where the segment already searched began.
    for (auto p = points.rbegin(); p != points.rend() && end > first; ++p) {
        if (p->index >= end)
            continue;
        const std::uint64_t from = std::max(p->index, first);
        seek(s.m, from);
        std::uint64_t found = end;
        for (std::uint64_t at = from; at < end; ++at) {
            // Keeps overwriting `found`, so the last match in the segment, the one nearest the
            // present, wins.
            if (stop(s.m))
                found = at;
            if (at + 1 < end)
                replaytask(s.m, 1);
        }
        if (found != end)
            return undo(t, static_cast<std::size_t>(total - found));
        end = p->index;
    }
    return undo(t, size());
}

std::vector<histstep> runhistory::recent(const task85 &t, std::size_t count) const
{
    count = std::min(count, size());
    std::vector<histstep> out;
    if (count == 0)
        return out;
    taskcopy s(t);
    stepring ring(count);
    std::uint64_t at = total - count;
    seek(s.m, at);
    // Segment by segment: a checkpoint after `at` may start where a run
    // began afresh (GO sets PC).
    while (at < total) {
        auto next = std::upper_bound(points.begin(), points.end(), at,
                                     [](std::uint64_t i, const checkpoint &p) { return i < p.index; });
        const std::uint64_t upto = next == points.end() ? total : std::min(total, next->index);
        replaytask(s.m, upto - at, &ring);
        at = upto;
        // Only registers and activity are taken over. Memory carries on from the replay, as
        // beginrun clears the history when the checksum shows a change between runs.
        if (at < total)
            copystate(s.m, next->regs);
    }
    out.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        out.push_back(ring.step(i));
    return out;
}

void runhistory::stateat(std::size_t back, task85 &view) const
{
    // Without a checkpoint there is nothing to seek from, and `view` stays as it was.
    if (points.empty())
        return;
    back = std::min(back, size());
    seek(view, total - back);
}
