// The start-up picture: a frameless window showing the title picture,
// centred on the screen, shown once before the main window comes up. Used
// by the window's main() and the main window.
#pragma once

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

class SplashWindow {
public:
    SplashWindow() = default;
    SplashWindow(const SplashWindow &) = delete;
    SplashWindow &operator=(const SplashWindow &) = delete;
    virtual ~SplashWindow();

    // Makes the hidden picture window, owned by `owner`, showing `picture`.
    void createSplash(QWidget *owner, const QString &picture);
    // Centres the picture window on the screen by its client size, shows it
    // and paints it before returning.
    void showSplash();
    void hideSplash();

    QPointer<QLabel> pictureWindow; // none until createSplash
};
