#include "ui/windowhost.h"

#include "ui/kitview.h"

#include <QCoreApplication>

WindowHost::WindowHost(QObject *parent)
    : QObject(parent)
    , kitSession(*this)
{
    connect(&autosaveTimer, &QTimer::timeout, this, [this] { kitSession.tick(); });
}

WindowHost::~WindowHost() { autosaveTimer.stop(); }

void WindowHost::start(KitView *view)
{
    kitView = view;
    kitSession.start();
    autosaveTimer.start(AUTOSAVE_TICK_MS);
}

void WindowHost::showDisplay(const std::string &text, bool ctl)
{
    if (kitView)
        kitView->showDisplay(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), ctl);
}

void WindowHost::showStatus(const std::string &sentence) { emit told(QString::fromStdString(sentence)); }

std::optional<bool> WindowHost::readCtl()
{
    if (!kitView)
        return std::nullopt;
    return kitView->ctlChecked();
}

// The window repaints, moves and takes ESC while the program runs; the
// session hands over a turn every few milliseconds.
void WindowHost::runTurn(double waitMs)
{
    (void)waitMs; // the execution driver keeps the window's runs at the kit's pace
    emit turn();
    QCoreApplication::processEvents();
}
