#include "core/cpu/history.h"

#include "core/cpu/opcodes.h"

#include <array>
#include <utility>

namespace {

// notestep for each opcode's kind of write, chosen at run time.
using notefn = void (*)(histstep &, const task85 &, const std::uint8_t *, std::uint64_t);

template <std::size_t... op>
constexpr std::array<notefn, 256> notetable(std::index_sequence<op...>)
{
    return {{&notestep<memwriteof(static_cast<std::uint8_t>(op)), task85>...}};
}
constexpr std::array<notefn, 256> NOTES = notetable(std::make_index_sequence<256>{});

} // namespace

runhistory::runhistory(std::size_t capacity)
    : ring(capacity > 0 ? capacity : 1)
{}

void runhistory::clear()
{
    head = 0;
    count = 0;
}

const histstep &runhistory::step(std::size_t back) const
{
    const std::size_t n = ring.size();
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
    notestep<memwrite::none>(e, t, t.memory, t.stats.tstates);
    e.at[0] = static_cast<std::uint16_t>(t.PC);
    e.old[0] = entryold;
    e.writes = 1;
}

void runhistory::record(const task85 &t)
{
    histcursor c = cursor();
    noteinstruction(c.take(), t);
    commit(c, 1);
}

void runhistory::recordentry(const task85 &t, std::uint8_t entryold)
{
    histcursor c = cursor();
    noteentry(c.take(), t, entryold);
    commit(c, 1);
}

void runhistory::commit(const histcursor &c, std::uint64_t added)
{
    head = static_cast<std::size_t>(c.pos - ring.data());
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

bool runhistory::undo(task85 &t)
{
    if (count == 0)
        return false;
    const histstep &e = step(0);
    applystep(t, e);
    // A GO or the SSTEP prompt clears the activity: a step from before it
    // is no longer counted there.
    if (t.stats.instructions > 0) {
        --t.stats.instructions;
        t.stats.tstates -= static_cast<std::uint8_t>(t.stats.tstates - e.tlow);
        if (t.stats.unemulated >= e.unemulated)
            t.stats.unemulated -= e.unemulated;
    }
    head = head == 0 ? ring.size() - 1 : head - 1;
    --count;
    return true;
}

std::size_t runhistory::undo(task85 &t, std::size_t n)
{
    std::size_t done = 0;
    while (done < n && undo(t))
        ++done;
    return done;
}

std::size_t runhistory::undountil(task85 &t, const std::function<bool(const task85 &)> &stop)
{
    std::size_t done = 0;
    while (undo(t)) {
        ++done;
        if (stop(t))
            break;
    }
    return done;
}

void rewind(const runhistory &h, std::size_t steps, task85 &view)
{
    for (std::size_t i = 0; i < steps && i < h.size(); ++i)
        applystep(view, h.step(i));
}
