// Tavro: the 8085 trainer kit in a window.
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    app.initInstance(SimulatorDialog::SPLASH_MS);
    return 0;
}
