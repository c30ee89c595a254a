// Key streams into the keypad monitor over any memory and registers; every
// run bounded by an instruction budget. After every key and every display
// change: at most 8 characters shown, the state one of the 65, PC and SP
// within 16 bits. AddressSanitizer watches that nothing outside the 64 KiB
// of memory is touched.
#include "fuzzkit.h"

#include "monitor/monitor.h"

namespace {

constexpr std::uint64_t BUDGET = 5000;
constexpr std::size_t DISPLAY_MAX = 8;

class Host : public MonitorHost {
public:
    KeypadMonitor monitor{*this};
    bool ctlBox = false;

    void showDisplay() override
    {
        check();
        ctlBox = monitor.ctlSet();
    }
    bool readCtl() override { return ctlBox; }

    void check() const
    {
        const std::string &shown = monitor.displayText();
        FUZZ_CHECK(shown.size() <= DISPLAY_MAX, "display \"%s\"", shown.c_str());
        const int state = monitor.currentState();
        FUZZ_CHECK(state >= SignOn && state <= Comparing, "state %d", state);
        fuzzkit::checkmachine(*monitor.task);
    }
};

// One input byte, one key: the 23 keys of the keypad, and the CTL box.
constexpr int KEYS = static_cast<int>(Key::Prev) + 1;

void press(Host &h, std::uint8_t byte)
{
    const int key = byte % (KEYS + 1);
    if (key < KEYS)
        h.monitor.press(static_cast<Key>(key));
    else
        h.ctlBox = !h.ctlBox;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Trace lines would only slow every run down; the processor target
    // checks them.
    tracelevel = traceflag = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    task85 &t = fuzzkit::machine();
    const std::size_t keys = fuzzkit::loadmachine(t, data, size);
    runcontrol control;
    control.limit = BUDGET;
    Host host;
    host.monitor.task = &t;
    host.monitor.control = &control;
    for (std::size_t i = keys; i < size; ++i) {
        press(host, data[i]);
        host.check();
        FUZZ_CHECK(control.executed <= BUDGET, "executed %llu",
                   static_cast<unsigned long long>(control.executed));
    }
    return 0;
}
