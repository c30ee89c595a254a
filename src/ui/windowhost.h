// The window as a host of the kit session: the one KitSession behind the
// main window, and what the session asks of its front end (the display and
// the CTL key of the kit's view, the status bar, a turn for the window's
// events while a program runs) with the clock of the autosave. It is made
// before the window in the window's main(), so the image's lock is taken
// through it before the machine reads the image. Used by the main window,
// the application and the window's main().
#pragma once

#include "monitor/session.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>

class KitView;

class WindowHost : public QObject, public KitHost {
    Q_OBJECT

public:
    // How often the autosave rule for a pause in byte entry is applied.
    static constexpr int AUTOSAVE_TICK_MS = 1000;

    explicit WindowHost(QObject *parent = nullptr);
    ~WindowHost() override;
    WindowHost(const WindowHost &) = delete;
    WindowHost &operator=(const WindowHost &) = delete;

    KitSession &session() { return kitSession; }

    // Starts the machine with its display on `view` (its CTL key read at
    // every CR), and the autosave's clock.
    void start(KitView *view);

    // KitHost
    void showDisplay(const std::string &text, bool ctl) override;
    void showStatus(const std::string &sentence) override;
    std::optional<bool> readCtl() override;
    void runTurn(double waitMs) override;

signals:
    // A sentence for the status bar.
    void told(const QString &sentence);
    // A running program hands the window a turn: the panel may show it
    // before the window's events are handled.
    void turn();

private:
    KitView *kitView = nullptr;
    KitSession kitSession;
    QTimer autosaveTimer;
};
