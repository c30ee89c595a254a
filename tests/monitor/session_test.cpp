// The kit session without any front end: each key, load, save and clock
// call gives its status sentence, a running program takes only ESC and lets
// nothing be loaded or saved, the keypad's description matches the files it
// names, and the image lock says who holds it.
#include "core/files/progfile.h"
#include "monitor/keypad.h"
#include "monitor/session.h"
#include "sessiontest.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Intel HEX of one data record at `address` and a start address record.
std::string ihex(std::uint16_t address, const std::vector<std::uint8_t> &bytes)
{
    static std::uint8_t memory[MEMSIZE];
    for (std::size_t i = 0; i < bytes.size(); ++i)
        memory[address + i] = bytes[i];
    return ihextext(memory, address, static_cast<std::uint16_t>(address + bytes.size() - 1));
}

// 4000: MVI A,41; CALL 2078 (show A); JMP 081C (back to the monitor).
const std::string PROGRAM = "esc s cr cr 4000 cr 3e cr 41 cr cd cr 78 cr 20 cr c3 cr 1c cr 08 cr esc";

TEST_F(SessionTest, KeysAndRunsSayHowTheyEnded)
{
    struct Case {
        const char *what;
        const char *keys;
        const char *status; // the last sentence after the keys
        const char *display;
    };
    const Case cases[] = {
        {"a run that returns", "g cr cr 4000 cr",
         "Returned to the monitor \u00B7 4 instructions \u00B7 45 T-states \u00B7 0.000015 s at 3.072 MHz",
         "WAITA"},
        {"a single step", "esc g cr s cr 4000 cr",
         "Stepped to 4002 \u00B7 1 instruction \u00B7 7 T-states \u00B7 0.000002 s at 3.072 MHz", "4002  CD"},
        {"the next step adds to the activity", "cr",
         "Stepped to 2078 \u00B7 2 instructions \u00B7 25 T-states \u00B7 0.000008 s at 3.072 MHz", nullptr},
        // A key that runs nothing leaves the sentence as it was.
        {"a key without a run", "esc",
         "Stepped to 2078 \u00B7 2 instructions \u00B7 25 T-states \u00B7 0.000008 s at 3.072 MHz",
         "COMAND="},
    };
    type(PROGRAM);
    for (const Case &c : cases) {
        type(c.keys);
        EXPECT_EQ(host.lastStatus(), c.status) << c.what;
        if (c.display != nullptr) {
            EXPECT_EQ(session.display(), c.display) << c.what;
        }
    }
    // A run says that it runs before it says how it ended.
    type("g cr cr 4000 cr");
    ASSERT_GE(host.statuses.size(), 2u);
    EXPECT_EQ(host.statuses[host.statuses.size() - 2], "Running\u2026");
    EXPECT_EQ(session.timeLineText(), "4 instructions, 45 T-states, 0.000015 s at 3.072 MHz");
    EXPECT_EQ(session.lastRun(), RUN_RETURNED);
}

TEST_F(SessionTest, ARunEndsAtABreakpointAndSaysWhere)
{
    type(PROGRAM);
    std::vector<std::uint8_t> breaks(MEMSIZE);
    breaks[0x4005] = 1;
    session.setBreakpoints(breaks.data());
    type("g cr cr 4000 cr");
    // The same figures as any other ending: MVI, CALL and the display
    // entry's RET ran.
    EXPECT_EQ(host.lastStatus(),
              "Breakpoint at 4005 \u00B7 3 instructions \u00B7 35 T-states \u00B7 0.000011 s at 3.072 MHz");
    EXPECT_EQ(host.ended.back(), ActivityEnd::Breakpoint);
    EXPECT_EQ(session.lastRun(), RUN_INTERRUPTED);
    // Without breakpoints the run goes on to its end.
    session.setBreakpoints(nullptr);
    type("esc g cr cr 4000 cr");
    EXPECT_EQ(host.lastStatus().rfind("Returned to the monitor", 0), 0u) << host.lastStatus();
}

// Run from PC and Step of a debugger are the kit's GO and single step: the
// same display, status, statistics and log lines as the keys give; Reset
// Registers puts back the registers of the start and leaves memory.
TEST_F(SessionTest, RunFromPCAndStepAreTheKeysGoAndSingleStep)
{
    type(PROGRAM);
    const std::string start = session.registers();
    struct Outcome {
        std::string display, status, log, registers;
        std::uint64_t instructions, tstates;
    };
    const auto outcome = [this](std::size_t logBefore) {
        const std::string log = readfile(logpath);
        return Outcome{session.display(),
                       host.lastStatus(),
                       log.substr(std::min(logBefore, log.size())),
                       session.registers(),
                       session.lastActivity().instructions,
                       session.lastActivity().tstates};
    };
    const auto same = [](const Outcome &keys, const Outcome &debug, const char *what) {
        EXPECT_EQ(debug.display, keys.display) << what;
        EXPECT_EQ(debug.status, keys.status) << what;
        EXPECT_EQ(debug.log, keys.log) << what;
        EXPECT_EQ(debug.registers, keys.registers) << what;
        EXPECT_EQ(debug.instructions, keys.instructions) << what;
        EXPECT_EQ(debug.tstates, keys.tstates) << what;
    };

    // A run: the keys from 4000, then Run from PC with PC at 4000 again.
    // (The first run leaves the RET the display entry is served with at
    // 2078, which the next runs' log lines show.)
    type("g cr cr 4000 cr");
    session.resetRegisters();
    type("esc g cr cr 4000 cr");
    const Outcome keysRun = outcome(0);
    ASSERT_NE(session.registers(), start);
    ASSERT_TRUE(session.resetRegisters());
    EXPECT_EQ(host.lastStatus(), REGISTERS_RESET_TEXT);
    EXPECT_EQ(session.registers(), start);
    EXPECT_EQ(session.machine()->memory[0x4000], 0x3E); // memory untouched
    ASSERT_TRUE(session.runFromPC());
    same(keysRun, outcome(0), "run");
    EXPECT_EQ(host.ended.back(), ActivityEnd::Returned);

    // Two steps: with the keys from 4000, then with Step from PC at 4000.
    session.resetRegisters();
    std::size_t before = readfile(logpath).size();
    type("esc g cr s cr 4000 cr cr");
    const Outcome keysSteps = outcome(before);
    EXPECT_EQ(keysSteps.instructions, 2u);
    session.resetRegisters();
    type("esc");
    before = readfile(logpath).size();
    ASSERT_TRUE(session.stepFromPC());
    ASSERT_TRUE(session.stepFromPC());
    same(keysSteps, outcome(before), "two steps");

    // Step goes on with a stepping the keys began: its count goes on.
    session.resetRegisters();
    type("esc g cr s cr 4000 cr");
    session.stepFromPC();
    EXPECT_EQ(session.lastActivity().instructions, 2u);
}

// A running program hands the host its turns; in them only ESC counts, and
// no program file is loaded or saved.
TEST(SessionRun, TakesOnlyEscAndRefusesFilesWhileItRuns)
{
    FreshTmpdir tmp;
    RecordingKitHost host;
    KitSession session(host, {.limit = 0, .turnEvery = std::chrono::milliseconds(1), .hostWaits = false});
    session.start();
    // 4000: JMP 4000.
    for (const char *w : {"ESC", "S",  "CR", "CR", "4",  "0",   "0", "0",  "CR", "C", "3", "CR", "0",
                          "0",   "CR", "4",  "0",  "CR", "ESC", "G", "CR", "CR", "4", "0", "0",  "0"})
        session.press(*keyFromWord(w));
    std::vector<std::string> refusals;
    bool digitTaken = true, done = false;
    host.duringRun = [&] {
        if (host.turns < 3 || done)
            return;
        done = true;
        digitTaken = session.press(Key::D5);
        // Nor do the debugger's commands start anything.
        EXPECT_FALSE(session.runFromPC());
        EXPECT_FALSE(session.stepFromPC());
        EXPECT_FALSE(session.resetRegisters());
        EXPECT_FALSE(session.loadProgram("prog.hex", ihex(0x4100, {1}), ProgFormat::IntelHex));
        EXPECT_TRUE(session.statusIsProblem());
        refusals.push_back(session.status());
        EXPECT_FALSE(session.saveProgram(tmp.file("out.hex"), "out.hex", 0x4000, 0x4002));
        refusals.push_back(session.status());
        EXPECT_TRUE(session.refusedWhileRunning(KitSession::FileAction::LoadingExample));
        refusals.push_back(session.status());
        session.press(Key::Esc);
    };
    EXPECT_TRUE(session.press(Key::Cr));
    EXPECT_FALSE(digitTaken);
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "A program is running: press ESC to stop it before loading a file.",
                            "A program is running: press ESC to stop it before saving a file.",
                            "A program is running: press ESC to stop it before loading an example.",
                        }));
    EXPECT_EQ(session.lastRun(), RUN_INTERRUPTED);
    EXPECT_EQ(session.status().rfind("Interrupted at 400", 0), 0u) << session.status();
    EXPECT_EQ(session.machine()->memory[0x4100], 0) << "nothing was loaded";
    EXPECT_FALSE(std::filesystem::exists(tmp.file("out.hex")));
    // Afterwards the kit takes keys again.
    EXPECT_TRUE(session.press(Key::S));
    EXPECT_EQ(session.display(), "SUBSTUT?");
}

TEST_F(SessionTest, LoadsSayWhatTheyLoadedOrWhyNot)
{
    struct Case {
        const char *name;
        std::string data;
        const char *status;
        std::uint8_t at4100; // memory at 4100 afterwards
        bool problem;        // the sentence says the file was refused
    };
    const Case cases[] = {
        {"prog.hex", ihex(0x4100, {0x11, 0x22, 0x33}), "Loaded prog.hex: 3 bytes, 4100\u20134102", 0x11,
         false},
        // All or nothing: the good record before the bad one is not loaded.
        {"bad.hex", ":01410000AA14\n:01420000BB\n:00000001FF\n",
         "bad.hex line 2: the record's length byte says 1 byte of data, but it holds 0 bytes", 0x11, true},
        {"data.bin", std::string("\x44\x55", 2), "Loaded data.bin: 2 bytes, 4000\u20134001", 0x11, false},
        {"past.bin", std::string(0x10000, '\x01'),
         "past.bin does not fit in memory: 65536 bytes from 4000 run past FFFF", 0x11, true},
    };
    for (const Case &c : cases) {
        const std::optional<ProgFormat> format = session.programFormat(c.name, c.data);
        ASSERT_TRUE(format) << c.name;
        session.loadProgram(c.name, c.data, *format);
        EXPECT_EQ(session.status(), c.status) << c.name;
        EXPECT_EQ(session.statusIsProblem(), c.problem) << c.name;
        EXPECT_EQ(host.problems.size(), c.problem ? 1u : 0u) << c.name;
        host.problems.clear();
        EXPECT_EQ(session.machine()->memory[0x4100], c.at4100) << c.name;
    }
    // The range a save offers is the program last loaded.
    EXPECT_EQ(session.rangeStart(), 0x4000);
    EXPECT_EQ(session.rangeEnd(), 0x4001);
    EXPECT_EQ(session.loadedName(), "data.bin");
    // A load is saved to the image at once.
    EXPECT_GE(session.saves(), 1);
    EXPECT_EQ(readfile(tmp.file("Tavro.mem")).substr(0x4000, 2), "\x44\x55");
}

TEST_F(SessionTest, AFileIsReadAsItsNameOrItsFirstCharacterSays)
{
    struct Case {
        const char *name;
        std::string data;
        std::optional<ProgFormat> format;
        const char *status; // for a file that is not read at all
    };
    const Case cases[] = {
        {"a.hex", "not hex at all", ProgFormat::IntelHex, nullptr},
        {"a.BIN", ":00000001FF\n", ProgFormat::Binary, nullptr},
        {"noext", " \r\n\t:00000001FF\n", ProgFormat::IntelHex, nullptr},
        {"noext", "\x3e\x41", ProgFormat::Binary, nullptr},
        // Text that is not Intel HEX under a name that does not say binary.
        {"blanks", " \n ", std::nullopt,
         "blanks is text, not an Intel HEX file, so it was not loaded: a binary program loads from a .bin "
         "file "
         "or with the file type Binary"},
        {"notes.txt", "MVI A,05\nHLT\n", std::nullopt,
         "notes.txt is text, not an Intel HEX file, so it was not loaded: a binary program loads from a .bin "
         "file or with the file type Binary"},
        {"notes.bin", "MVI A,05\nHLT\n", ProgFormat::Binary, nullptr},
        {"empty.hex", "", std::nullopt, "empty.hex is empty"},
        {"big.bin", std::string(PROGFILE_MAX + 1, 'x'), std::nullopt, "big.bin is larger than 4 MiB"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(session.programFormat(c.name, c.data), c.format) << c.name;
        if (c.status != nullptr) {
            EXPECT_EQ(session.status(), c.status) << c.name;
        }
    }
}

TEST_F(SessionTest, AnExampleSaysHowToRunItAndWhatItShows)
{
    const KitExample &example = kitExamples()[0];
    std::ifstream in(std::string(TAVRO_EXAMPLES) + "/" + std::string(example.file) + ".hex");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(session.loadExample(example, bytes));
    EXPECT_EQ(session.status(),
              "Loaded add-carry.hex: 19 bytes, 4000\u20134103, start 4000. Run it with ESC G "
              "CR CR 4000 CR; the sum goes to 4102, the carry to 4103.");
    EXPECT_EQ(session.loadStart(), 0x4000);
    EXPECT_FALSE(session.statusIsProblem());
    session.loadCancelled("data.bin");
    EXPECT_EQ(session.status(), "data.bin not loaded.");
}

// An example meant for Kit Speed says so after loading while Kit Speed is
// off, and only then.
TEST_F(SessionTest, AnExampleMeantForKitSpeedSaysSoWhileItIsOff)
{
    std::vector<std::string> meant;
    for (const KitExample &example : kitExamples()) {
        std::ifstream in(std::string(TAVRO_EXAMPLES) + "/" + std::string(example.file) + ".hex");
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (const bool on : {false, true}) {
            session.setKitSpeed(on);
            ASSERT_TRUE(session.loadExample(example, bytes));
            const bool said = session.status().find(KIT_SPEED_NOTE) != std::string::npos;
            EXPECT_EQ(said, example.kitSpeed && !on) << example.file << (on ? " with Kit Speed" : "");
        }
        if (example.kitSpeed)
            meant.push_back(std::string(example.file));
    }
    EXPECT_EQ(meant, std::vector<std::string>{"count"});
}

TEST_F(SessionTest, SavesSayWhatTheySavedOrWhyNot)
{
    type(PROGRAM);
    ASSERT_TRUE(session.saveProgram(tmp.file("out.hex"), "out.hex", 0x4000, 0x4002));
    EXPECT_EQ(session.status(), "Saved out.hex: 3 bytes, 4000\u20134002");
    EXPECT_EQ(readfile(tmp.file("out.hex")), ":034000003E41CD71\n:00000001FF\n");
    ASSERT_TRUE(session.saveProgram(tmp.file("out.bin"), "out.bin", 0x4000, 0x4001));
    EXPECT_EQ(session.status(), "Saved out.bin: 2 bytes, 4000\u20134001");
    EXPECT_EQ(readfile(tmp.file("out.bin")), "\x3e\x41");
    EXPECT_FALSE(session.saveProgram(tmp.file("no/such/dir/x.hex"), "x.hex", 0x4000, 0x4001));
    EXPECT_NE(session.status().rfind("Saved", 0), 0u) << session.status();
}

TEST_F(SessionTest, TheClockTakesOnlyWhatTheKitTakes)
{
    std::string refusal;
    EXPECT_FALSE(session.setClock("fast", &refusal));
    EXPECT_EQ(refusal, "\"fast\" is not a clock frequency the kit takes: give a number of MHz from 0.5 to 20 "
                       "with at most three decimals, such as 3.072.");
    EXPECT_EQ(session.clockStaysSentence(), "The clock stays at 3.072 MHz.");
    EXPECT_FALSE(session.setClock("20.001"));
    EXPECT_FALSE(session.setClockKhz(499));
    ASSERT_TRUE(session.setClock("2"));
    EXPECT_EQ(session.clockSentence(), "The clock is 2.000 MHz.");
    // The statistics are told at the clock.
    type(PROGRAM + " g cr cr 4000 cr");
    EXPECT_EQ(session.statistics(), "4 instructions \u00B7 45 T-states \u00B7 0.000023 s at 2.000 MHz");
}

TEST(SessionLock, ASecondKitOnTheImageIsToldWhoHasIt)
{
    FreshTmpdir tmp;
    RecordingKitHost host;
    KitSession first(host), second(host);
    ASSERT_EQ(first.lockImage("tavro-cli"), KitLock::Held);
    EXPECT_EQ(first.lockRefusal(), "");
    ASSERT_EQ(second.lockImage("tavro-cli"), KitLock::Busy);
    EXPECT_EQ(second.lockRefusal(), tmp.path() + "/Tavro.mem is in use by another Tavro (process " +
                                        std::to_string(::getpid()) + ")");
    // Finishing lets go of it.
    first.start();
    EXPECT_TRUE(first.finish());
    EXPECT_EQ(second.lockImage("tavro-cli"), KitLock::Held);
}

// The examples' table names the files that ship, each starting where the
// table says, and the keypad has every key once.
TEST(Keypad, DescribesEveryKeyAndTheExamplesThatShip)
{
    std::set<Key> pressed;
    int boxes = 0;
    for (const KeypadButton &b : keypadButtons()) {
        EXPECT_LT(b.column, KEYPAD_COLUMNS) << b.caption;
        EXPECT_LT(b.row, KEYPAD_ROWS) << b.caption;
        if (b.isBox())
            ++boxes;
        else
            EXPECT_TRUE(pressed.insert(*b.key).second) << b.caption;
    }
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(pressed.size(), static_cast<std::size_t>(Key::Prev)) << "every key but PREV has a button";

    std::set<std::string> listed;
    for (const KitExample &e : kitExamples()) {
        const std::string hex = std::string(TAVRO_EXAMPLES) + "/" + std::string(e.file) + ".hex";
        ASSERT_TRUE(std::filesystem::exists(hex)) << hex;
        EXPECT_TRUE(
            std::filesystem::exists(std::string(TAVRO_EXAMPLES) + "/" + std::string(e.file) + ".lst"));
        ProgramImage image;
        std::string error;
        ASSERT_TRUE(parseihex(readfile(hex), e.file, image, error)) << error;
        EXPECT_EQ(image.start, e.start) << e.file;
        char run[32];
        std::snprintf(run, sizeof run, "ESC G CR CR %04X CR", e.start);
        EXPECT_EQ(e.run, run) << e.file;
        listed.insert(std::string(e.file) + ".hex");
    }
    for (const auto &f : std::filesystem::directory_iterator(TAVRO_EXAMPLES))
        if (f.path().extension() == ".hex") {
            EXPECT_TRUE(listed.count(f.path().filename().string())) << f.path() << " is not in the table";
        }
}

TEST(Keypad, TheKeyboardMapTakesOnlyExactCombinations)
{
    struct Case {
        const char *name;
        unsigned modifiers;
        std::optional<Key> key;
    };
    const Case cases[] = {
        {"4", NoModifier, Key::D4},
        {"a", NoModifier, Key::A},
        {"G", NoModifier, Key::G},
        {"Enter", NoModifier, Key::Cr},
        {"Enter", KeypadModifier, Key::Cr},
        {"Enter", CtrlModifier, Key::Prev},
        {"Enter", CtrlModifier | KeypadModifier, Key::Prev},
        {"Escape", NoModifier, Key::Esc},
        {"4", KeypadModifier, std::nullopt},
        {"4", ShiftModifier, std::nullopt},
        {"a", CtrlModifier, std::nullopt},
        {"Enter", ShiftModifier, std::nullopt},
        {"Enter", AltModifier, std::nullopt},
        {"Escape", CtrlModifier, std::nullopt},
        {"X", NoModifier, std::nullopt},
        {"enter", NoModifier, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyOfKeyboard(c.name, c.modifiers), c.key) << c.name << " with " << c.modifiers;
}

} // namespace
