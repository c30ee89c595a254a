// The History list of a debugger, for every front end: the last
// instructions a program ran, newest first, each with its address, its
// disassembly, what it changed ("A: 3E→41, 4102: 00→46") and how many times
// its address ran among the rows listed, so a loop shows; and the machine
// as it was at a row, to look at without changing anything. No Qt.
#pragma once

#include "core/cpu/history.h"
#include "core/cpu/task85.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Rows a History list shows at most: the last instructions of a loop, not
// the whole history.
inline constexpr std::size_t HISTORY_ROWS = 200;

struct HistoryRow {
    std::uint16_t address;
    std::string text;    // "MVI A,41H", as the machine held it then
    std::string changes; // "A: 3E→41, F: 44→00, 4102: 00→46"; empty for none
    std::size_t runs;    // rows listed at the same address (1 outside a loop)
};

// The newest `most` instructions of `h` (fewer when fewer are kept) for the
// machine `t`, newest first. `t` is not changed.
std::vector<HistoryRow> historyRows(const task85 &t, const runhistory &h, std::size_t most = HISTORY_ROWS);

// A row for a screen reader: "4005 INR A, changed A: 00→01, ran 3 times".
std::string historySpoken(const HistoryRow &row);

// The machine as it was before the instruction `row` rows from the newest
// ran (the state going back to that row restores), into `view`; false, with
// `view` as it was, when the history holds no such row. Neither the history
// nor the machine `view` was copied from is changed.
bool historyStateBefore(const runhistory &h, std::size_t row, taskcopy &view);

// What a debugger says while it shows that state for `row`, the `index`th
// row of the list: "Before 4005 JNZ 4002H, 3 instructions back: only shown,
// nothing is changed."
std::string historyLookText(const HistoryRow &row, std::size_t index);
