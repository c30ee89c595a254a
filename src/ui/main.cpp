// Tavro: the 8085 trainer kit in a window.
#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "ui/kitserver.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"
#include "ui/windowhost.h"

#include <QFileInfo>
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
    // Program files named on the command line (Qt's own options are gone).
    QStringList files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        files << QFileInfo(args[i]).absoluteFilePath();

    // One kit per image: a second start hands its files to the running
    // window, or says who is using the image, and ends here.
    WindowHost kit;
    int status = 0;
    if (!claimKit(kit.session(), files, &status))
        return status;
    KitServer server;
    server.listen(kitSocketPath(kitdir()));

    SimulatorDialog::closeOnQuitSignals();
    app.initInstance(SimulatorDialog::SPLASH_MS, &server, files, &kit);
    return 0;
}
