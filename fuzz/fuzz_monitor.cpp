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
        ctlBox = monitor.ctl;
    }
    bool readCtl() override { return ctlBox; }

    void check() const
    {
        FUZZ_CHECK(monitor.display.size() <= DISPLAY_MAX, "display \"%s\"", monitor.display.c_str());
        FUZZ_CHECK(monitor.state >= SignOn && monitor.state <= Comparing, "state %d", monitor.state);
        fuzzkit::checkmachine(*monitor.task);
    }
};

// One input byte, one key: the sixteen digits, the command keys, CR, ESC,
// the previous-address key and CTL.
void press(Host &h, std::uint8_t byte)
{
    KeypadMonitor &m = h.monitor;
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int key = byte % 24;
    if (key < 16) {
        m.hexKey(DIGITS[key]);
        return;
    }
    switch (key) {
    case 16:
        m.sKey();
        break;
    case 17:
        m.gKey();
        break;
    case 18:
        m.mKey();
        break;
    case 19:
        m.pKey();
        break;
    case 20:
        m.crKey();
        break;
    case 21:
        m.escKey();
        break;
    case 22:
        m.previousKey();
        break;
    default:
        h.ctlBox = !h.ctlBox;
        break;
    }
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
        FUZZ_CHECK(control.executed <= BUDGET, "executed %llu", static_cast<unsigned long long>(control.executed));
    }
    return 0;
}
