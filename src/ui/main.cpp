// Tavro: the 8085 trainer kit in a window.
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QtGlobal>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Tavro needs a graphical desktop, and none was found (DISPLAY and "
                     "WAYLAND_DISPLAY are unset).\nOn a machine without one, start it under a "
                     "virtual X server: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    // A file size limit makes the log's write fail, reported in the window,
    // instead of ending the kit before its image is saved.
    std::signal(SIGXFSZ, SIG_IGN);
    SimulatorApp app(argc, argv);
    SimulatorDialog::closeOnQuitSignals();
    app.initInstance(SimulatorDialog::SPLASH_MS);
    return 0;
}
