/*
 * Builds the start-up picture as a framed QLabel, then centres, shows and hides it. createSplash
 * has to come first, since the other two methods do nothing while pictureWindow is null. The
 * QPointer also turns null when the owner deletes the label, so the destructor cannot delete it
 * twice.
 */
#include "ui/splashwindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

SplashWindow::~SplashWindow() { delete pictureWindow.data(); }

void SplashWindow::createSplash(QWidget *owner, const QString &picture)
{
    delete pictureWindow.data();
    auto *w = new QLabel(owner, Qt::SplashScreen | Qt::FramelessWindowHint);
    // Closing the window only hides it, so it can be shown again.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A raised outer border and a sunken inner edge around the picture.
    w->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    w->setFocusPolicy(Qt::NoFocus);
    QPixmap pixmap(picture);
    // A picture that does not load leaves a null pixmap; the black one keeps the window a usable
    // size.
    if (pixmap.isNull()) {
        pixmap = QPixmap(427, 326);
        pixmap.fill(Qt::black);
    }
    w->setPixmap(pixmap);
    w->setAccessibleName(QStringLiteral("Tavro - The 8085 Microprocessor Simulator"));
    const int frame = w->frameWidth();
    w->setFixedSize(pixmap.deviceIndependentSize().toSize() + QSize(2 * frame, 2 * frame));
    pictureWindow = w;
}

void SplashWindow::showSplash()
{
    if (!pictureWindow)
        return;
    QWidget *w = pictureWindow;
    const QSize client = w->contentsRect().size();
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // The screen's area need not start at (0, 0) when there are several, so its corner is added to
    // the offset below.
    const QRect area = screen->geometry();
    const int x = (area.width() - client.width()) / 2;
    const int y = (area.height() - client.height()) / 2;
    w->move(area.topLeft() + QPoint(x, y));
    w->show();
    w->raise();
    w->repaint();
}

void SplashWindow::hideSplash()
{
    if (pictureWindow)
        pictureWindow->hide();
}
