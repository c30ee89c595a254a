// Instruction tests as tables: a program, the machine state before, and the
// state expected after one step through the real opcode table and driver,
// and after a run of that one instruction.
// For the core's instruction tests only.
//
// States are written as text, "A=3A HL=2050 CY=1 [2050]=12 [3000]=01,02":
// hexadecimal values for the registers A B C D E H L M, the pairs BC DE HL,
// PC, SP, the flags S Z AC P CY, the packed flag byte F, and memory bytes
// from an address on. After the step every register, flag and memory byte
// that the expected text does not name must be as it was before, so a case
// also catches a write that should not have happened.
#pragma once

#include "support/tmpdir.h"

#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct isacase {
    const char *name;
    std::vector<std::uint8_t> program; // stored at PC
    const char *before;
    const char *after;
};

inline std::ostream &operator<<(std::ostream &os, const isacase &c) { return os << c.name; }

class IsaTest : public MachineTest {
protected:
    // Everything at zero, PC = 4000, SP = 20FF, then the settings of `text`
    // and the program at PC. M follows the H:L byte unless `text` sets it.
    void setstate(const std::string &text, const std::vector<std::uint8_t> &program = {})
    {
        std::memset(t->memory, 0, MEMSIZE);
        t->PC = 0x4000;
        t->SP = 0x20FF;
        t->A = t->B = t->C = t->D = t->E = t->H = t->L = t->M = 0;
        t->S = t->Z = t->AC = t->P = t->CY = 0;
        const settings s = parse(text);
        bool mgiven = false;
        for (const auto &[name, value] : s.fields) {
            setfield(name, value);
            mgiven = mgiven || name == "M";
        }
        for (const auto &[at, value] : s.bytes)
            t->memory[at] = value;
        std::uint16_t at = addr16(t->PC);
        for (std::uint8_t b : program)
            t->memory[at++] = b;
        if (!mgiven)
            t->M = t->memory[hladdr(*t)];
    }

    // Runs one case: state, program at PC, one step, expected state. Then
    // the same from the same state as a run of one instruction, which runs
    // the opcode table's handler inlined in the run's loop: the same state,
    // and the same T-states counted.
    void runcase(const isacase &c)
    {
        SCOPED_TRACE(c.name);
        setstate(c.before, c.program);
        snapshot();
        const std::uint64_t stepstart = t->stats.tstates;
        ASSERT_EQ(steptask(*t, display), STEP_EXECUTED);
        const std::uint64_t steptstates = t->stats.tstates - stepstart;
        expectchanges(c.after);

        SCOPED_TRACE("in a run");
        setstate(c.before, c.program);
        snapshot();
        const std::uint64_t runstart = t->stats.tstates;
        runcontrol control;
        control.limit = 1;
        runtask(*t, display, &control);
        EXPECT_EQ(control.executed, 1u);
        EXPECT_EQ(t->stats.tstates - runstart, steptstates);
        expectchanges(c.after);
    }

    void snapshot()
    {
        before = *t;
        beforemem.assign(t->memory, t->memory + MEMSIZE);
    }

    // Compares the machine with the snapshot changed by `text`.
    void expectchanges(const std::string &text)
    {
        const settings s = parse(text);
        std::map<std::string, int> want;
        for (const auto &name : fieldnames())
            want[name] = getfield(before, name);
        for (const auto &[name, value] : s.fields) {
            if (name == "BC" || name == "DE" || name == "HL") {
                want[name.substr(0, 1)] = value >> 8;
                want[name.substr(1, 1)] = value & 0xFF;
            } else if (name == "F") {
                for (const auto &[flag, bit] : flagbits())
                    want[flag] = (value & bit) != 0;
            } else {
                want[name] = value;
            }
        }
        for (const auto &name : fieldnames())
            EXPECT_EQ(getfield(*t, name), want[name]) << "register or flag " << name;
        std::vector<std::uint8_t> wantmem = beforemem;
        for (const auto &[at, value] : s.bytes)
            wantmem[at] = value;
        int reported = 0;
        for (std::uint32_t a = 0; a < MEMSIZE && reported < 8; ++a) {
            if (t->memory[a] != wantmem[a]) {
                ADD_FAILURE() << "memory[" << std::hex << a << "] is " << int(t->memory[a]) << ", expected "
                              << int(wantmem[a]);
                ++reported;
            }
        }
    }

private:
    struct settings {
        std::vector<std::pair<std::string, int>> fields;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> bytes;
    };

    static settings parse(const std::string &text)
    {
        settings s;
        std::istringstream in(text);
        std::string item;
        while (in >> item) {
            const auto eq = item.find('=');
            if (eq == std::string::npos) {
                ADD_FAILURE() << "bad state item " << item;
                continue;
            }
            const std::string name = item.substr(0, eq);
            const std::string value = item.substr(eq + 1);
            if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
                auto at =
                    static_cast<std::uint16_t>(std::stoul(name.substr(1, name.size() - 2), nullptr, 16));
                std::istringstream bytes(value);
                std::string b;
                while (std::getline(bytes, b, ','))
                    s.bytes.emplace_back(at++, static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
            } else {
                s.fields.emplace_back(name, static_cast<int>(std::stoul(value, nullptr, 16)));
            }
        }
        return s;
    }

    static const std::vector<std::string> &fieldnames()
    {
        static const std::vector<std::string> names{"PC", "SP", "A", "B", "C",  "D", "E", "H",
                                                    "L",  "M",  "S", "Z", "AC", "P", "CY"};
        return names;
    }

    static const std::vector<std::pair<std::string, int>> &flagbits()
    {
        static const std::vector<std::pair<std::string, int>> bits{
            {"S", 0x80}, {"Z", 0x40}, {"AC", 0x10}, {"P", 0x04}, {"CY", 0x01}};
        return bits;
    }

    static std::uint8_t task85::*byteof(const std::string &name)
    {
        static const std::map<std::string, std::uint8_t task85::*> bytes{
            {"A", &task85::A},   {"B", &task85::B}, {"C", &task85::C},  {"D", &task85::D}, {"E", &task85::E},
            {"H", &task85::H},   {"L", &task85::L}, {"M", &task85::M},  {"S", &task85::S}, {"Z", &task85::Z},
            {"AC", &task85::AC}, {"P", &task85::P}, {"CY", &task85::CY}};
        const auto it = bytes.find(name);
        return it == bytes.end() ? nullptr : it->second;
    }

    static int getfield(const task85 &m, const std::string &name)
    {
        if (name == "PC")
            return m.PC;
        if (name == "SP")
            return m.SP;
        return m.*byteof(name);
    }

    void setfield(const std::string &name, int value)
    {
        if (name == "PC") {
            t->PC = value;
        } else if (name == "SP") {
            t->SP = value;
        } else if (name == "BC" || name == "DE" || name == "HL") {
            setfield(name.substr(0, 1), value >> 8);
            setfield(name.substr(1, 1), value & 0xFF);
        } else if (name == "F") {
            unpackflags(*t, static_cast<std::uint8_t>(value));
        } else if (auto field = byteof(name)) {
            t->*field = static_cast<std::uint8_t>(value);
        } else {
            ADD_FAILURE() << "unknown register " << name;
        }
    }

    task85 before{};
    std::vector<std::uint8_t> beforemem;
};
