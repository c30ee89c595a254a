/*
 * Builds the opcode reference as HTML and puts it between two marks in a page. Each row joins the
 * disassembler's description with the kit's T-states and its emulation status.
 */
#include "core/tools/opref.h"

#include "core/cpu/entries.h"
#include "core/cpu/tstates.h"
#include "core/tools/disasm.h"

#include <cstdio>

std::string opcodetablehtml()
{
    std::string html =
        "<table id=\"opcodetable\">\n"
        "  <tr><th>Code</th><th>Instruction</th><th>Bytes</th><th>T-states</th><th>Flags changed</th>"
        "<th>Emulated</th></tr>\n";
    // Counts in an int because an 8-bit counter would wrap from 255 to 0 and never reach 256.
    for (int code = 0; code < 256; ++code) {
        const auto op = static_cast<std::uint8_t>(code);
        const std::string form = operandform(op);
        char row[64];
        std::snprintf(row, sizeof row, "  <tr><td>%02X</td><td>", code);
        html += row;
        html += form.empty() ? "<em>undefined</em>" : form;
        // A conditional's T-states: not taken / taken.
        const opcycles cycles = TSTATES[op];
        if (cycles.conditional())
            std::snprintf(row, sizeof row, "</td><td>%d</td><td>%d/%d</td><td>", instructionlength(op),
                          cycles.base, cycles.taken);
        else
            std::snprintf(row, sizeof row, "</td><td>%d</td><td>%d</td><td>", instructionlength(op),
                          cycles.base);
        html += row;
        html += flagnames(opcodeinfos[op].flags);
        html += "</td><td>";
        // The stop opcode is carried out by the drivers, not by a handler.
        html += op == STOPOPCODE ? "stops the run on this kit" : emulated(op) ? "yes" : "no";
        html += "</td></tr>\n";
    }
    html += "</table>\n";
    return html;
}

bool insertopcodetable(const std::string &page, std::string &out)
{
    const std::string begin = OPTABLE_BEGIN, end = OPTABLE_END;
    const std::size_t from = page.find(begin);
    // The end mark is searched from the begin mark on, so one that stands only before it does not
    // count.
    const std::size_t to = from == std::string::npos ? from : page.find(end, from);
    if (to == std::string::npos)
        return false;
    const std::size_t after = from + begin.size();
    // Both marks stay in the result, so a finished page can be processed again and its old table
    // is replaced, not doubled.
    out = page.substr(0, after) + "\n" + opcodetablehtml() + page.substr(to);
    return true;
}
