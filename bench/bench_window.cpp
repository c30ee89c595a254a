// The window's run path with the debugger panel closed and open: the same
// GO run of a delay loop (about 67 million instructions, trace off) typed
// on the kit's keys, taking turns, on the offscreen platform. The panel
// refreshes at most every DebuggerPanel::RUN_REFRESH_MS during a run; the
// ratio of the two times says what that costs the run. On a busy machine a
// run takes longer than its processor time and sees more refreshes, so the
// most one refresh can cost, the whole panel painted, is measured too.
#include "core/cpu/exec.h"
#include "core/cpu/task85.h"
#include "core/trace/trace.h"
#include "monitor/debugview.h"
#include "support/benchmain.h"
#include "support/benchprograms.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/programfiles.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QFile>
#include <QStatusBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// 256 times a 16-bit delay loop, then the stop opcode: long enough that
// what opening and closing a run costs the panel is not what is measured.
const std::vector<std::uint8_t> PROGRAM = nesteddelay(0, 0xFFFF);

// What the open panel may cost the run.
constexpr double MAX_SLOWDOWN = 0.05;

SimulatorDialog *window = nullptr;
double seconds[2] = {0, 0}; // panel closed, panel open
std::uint64_t instructions = 0;

// Types ESC G CR CR 4000 CR and returns the processor time of the run.
double gorun(bool panelOpen)
{
    if (window->debugger()->isHidden() == panelOpen)
        window->command(ID_VIEW_DEBUGGER);
    for (Key key : {Key::Esc, Key::G, Key::Cr, Key::Cr, Key::D4, Key::D0, Key::D0, Key::D0})
        window->press(key);
    const double t0 = cputime();
    window->press(Key::Cr);
    const double took = cputime() - t0;
    // "Stopped at the stop opcode, 400F · 67,108,609 instructions · …"
    const QString told = window->statusBar()->currentMessage();
    bool counted = false;
    instructions =
        told.section(QStringLiteral(" \u00B7 "), 1, 1).section(u' ', 0, 0).remove(u',').toULongLong(&counted);
    if (!told.startsWith(QStringLiteral("Stopped at the stop opcode, 400F")) || !counted) {
        std::fprintf(stderr, "the benchmark program did not stop: %s\n", qPrintable(told));
        std::abort();
    }
    return took;
}

void BM_WindowRun(benchmark::State &state)
{
    int first = 0;
    for (auto _ : state) {
        double took[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            const int which = (first + pass) % 2;
            took[which] = gorun(which == 1);
            seconds[which] += took[which];
        }
        first = 1 - first;
        state.SetIterationTime(took[1]);
    }
    state.counters["ratio open/closed"] = seconds[1] / seconds[0];
}
BENCHMARK(BM_WindowRun)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// One refresh of the open panel during a run with registers, PC and a shown
// byte changed since the last, and the whole panel painted (a refresh
// paints at most that): what it costs the run at most once every
// RUN_REFRESH_MS, whatever else the machine is doing. The panel is the
// window's kind at the window's docked size, on a machine of its own that
// the benchmark changes between refreshes.
double refreshSeconds = 0;
void BM_PanelRefresh(benchmark::State &state)
{
    if (window->debugger()->isHidden())
        window->command(ID_VIEW_DEBUGGER);
    task85 &t = *inittask();
    const BreakpointSet none;
    DebuggerPanel own(none, nullptr);
    DebuggerPanel *panel = &own;
    panel->setTask(&t);
    panel->resize(window->debugger()->size());
    panel->show();
    panel->setRunning(true);
    double total = 0;
    for (auto _ : state) {
        ++t.A;
        t.PC = 0x4000 + (t.A & 0x0F);
        ++t.memory[t.PC];
        const double t0 = cputime();
        panel->refresh();
        panel->repaint();
        const double took = cputime() - t0;
        total += took;
        state.SetIterationTime(took);
    }
    panel->setRunning(false);
    panel->hide();
    releasetask(&t);
    refreshSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PanelRefresh)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void summary()
{
    if (seconds[0] > 0 && seconds[1] > 0) {
        const double slowdown = seconds[1] / seconds[0] - 1;
        std::printf("\nSummary: a GO run of %llu instructions from the window, panel closed and open "
                    "(processor time, trace off)\n  panel open costs %+.1f %%   goal <= %.0f %% %s\n",
                    static_cast<unsigned long long>(instructions), slowdown * 100, MAX_SLOWDOWN * 100,
                    verdict(slowdown <= MAX_SLOWDOWN));
    }
    if (refreshSeconds > 0) {
        // At most one refresh every RUN_REFRESH_MS of the run's time.
        const double share = refreshSeconds / (DebuggerPanel::RUN_REFRESH_MS / 1000.0);
        std::printf("  one refresh of the open panel, painted: %.2f ms of processor time; at most every "
                    "%d ms that is %.1f %% of a run   goal <= %.0f %% %s\n",
                    refreshSeconds * 1000, DebuggerPanel::RUN_REFRESH_MS, share * 100, MAX_SLOWDOWN * 100,
                    verdict(share <= MAX_SLOWDOWN));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tracelevel = traceflag = 0;
    // Qt sees the program's name only; the options are the benchmark's.
    int qtArgc = 1;
    std::unique_ptr<SimulatorApp> app;
    const auto setup = [&](const std::string &dir) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir));
        app = std::make_unique<SimulatorApp>(qtArgc, argv);
        window = new SimulatorDialog(0);
        app->setMainDialog(window);
        window->show();
        // The program goes in as File > Load Program puts a binary file.
        const QString program = QString::fromStdString(dir) + QStringLiteral("/delay.bin");
        QFile file(program);
        const auto size = static_cast<qint64>(PROGRAM.size());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(PROGRAM.data()), size) != size)
            return false;
        file.close();
        return window->findChild<ProgramFiles *>()->loadFile(program, PROGRAM_START);
    };
    const auto teardown = [&] {
        if (app)
            app->setMainDialog(nullptr);
        delete window;
        window = nullptr;
        app.reset();
    };
    return benchmain(argc, argv, {setup, summary, teardown});
}
