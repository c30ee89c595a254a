/*
 * Rebuilds past instructions by undoing recorded steps one at a time on a copy of the machine and
 * comparing the states on either side of each. Rows come out newest first, and a second pass fills
 * in the repeat counts that the spoken form reads. The functions that look back at one row take
 * its position, 0 being the newest.
 */
#include "monitor/historyview.h"

#include "core/tools/disasm.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr const char *ARROW = "\u2192";

// `digits` is a minimum width: 5 with 2 digits gives "05". The buffer has room for 7 digits and
// the terminator.
std::string hexof(unsigned value, int digits)
{
    char out[8];
    std::snprintf(out, sizeof out, "%0*X", digits, value);
    return out;
}

void change(std::string &out, const std::string &name, unsigned before, unsigned after, int digits)
{
    if (before == after)
        return;
    if (!out.empty())
        out += ", ";
    out += name + ": " + hexof(before, digits) + ARROW + hexof(after, digits);
}

} // namespace

std::vector<HistoryRow> historyRows(const task85 &t, const runhistory &h, std::size_t most)
{
    const std::vector<histstep> steps = h.recent(t, most);
    // Walking back from the present on a copy: before each step is applied
    // the copy holds the machine after its instruction, and after, before it.
    taskcopy copy(t);
    task85 &m = copy.m;
    std::vector<HistoryRow> rows;
    rows.reserve(steps.size());
    for (const histstep &e : steps) {
        const task85 after = m;
        // Read before applystep puts the old bytes back; afterwards the copy no longer holds what
        // the instruction wrote.
        std::uint8_t written[2] = {};
        for (int i = 0; i < e.writes; ++i)
            written[i] = m.memory[e.at[i]];
        applystep(m, e);
        std::string changes;
        change(changes, "A", m.A, after.A, 2);
        change(changes, "F", flagbyte(m), flagbyte(after), 2);
        change(changes, "B", m.B, after.B, 2);
        change(changes, "C", m.C, after.C, 2);
        change(changes, "D", m.D, after.D, 2);
        change(changes, "E", m.E, after.E, 2);
        change(changes, "H", m.H, after.H, 2);
        change(changes, "L", m.L, after.L, 2);
        change(changes, "SP", static_cast<unsigned>(m.SP), static_cast<unsigned>(after.SP), 4);
        for (int i = 0; i < e.writes; ++i)
            change(changes, hexof(e.at[i], 4), e.old[i], written[i], 2);
        // Disassembled after the undo, so an instruction that overwrote its own bytes still shows
        // as it ran.
        rows.push_back({e.pc, disassemble(m.memory, e.pc).text, changes, 0});
    }
    std::map<std::uint16_t, std::size_t> runs;
    for (const HistoryRow &row : rows)
        ++runs[row.address];
    // A count is final only once all rows are in, so the 0 pushed above is replaced here.
    for (HistoryRow &row : rows)
        row.runs = runs[row.address];
    return rows;
}

std::string historySpoken(const HistoryRow &row)
{
    std::string out = hexof(row.address, 4) + " " + row.text;
    out += row.changes.empty() ? ", changed nothing" : ", changed " + row.changes;
    if (row.runs > 1)
        out += ", ran " + std::to_string(row.runs) + " times";
    return out;
}

bool historyStateBefore(const runhistory &h, std::size_t row, taskcopy &view)
{
    if (row >= h.size())
        return false;
    // Row 0 needs 1 step undone, row 2 needs 3; the check above keeps row + 1 within h.size().
    h.stateat(row + 1, view.m);
    return true;
}

std::string historyLookText(const HistoryRow &row, std::size_t index)
{
    const std::size_t back = index + 1;
    return "Before " + hexof(row.address, 4) + " " + row.text + ", " + std::to_string(back) +
           (back == 1 ? " instruction" : " instructions") + " back: only shown, nothing is changed.";
}
