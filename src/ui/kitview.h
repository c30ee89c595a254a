// The kit's face in the main window and its scale: the LED display over the
// keypad, placed as the kit's template lays them out in dialog units and
// scaled as one from 100 % to 300 %, and the window's size and layout around
// them: the menu bar above, the status bar below, the docked debugger panel
// beside, the whole window on its screen. A click on a key of the keypad is
// told as the Key it presses. Used by the main window.
#pragma once

#include "monitor/key.h"

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class LedLabel;
class QAbstractButton;
class QDialog;
class QDockWidget;
class QMenuBar;
class StatusLine;

class KitView : public QObject {
    Q_OBJECT

public:
    // The kit's scale in per cent: 100 is its layout as designed.
    static constexpr int ZOOM_MIN = 100;
    static constexpr int ZOOM_MAX = 300;
    static constexpr int ZOOM_STEPS[] = {100, 125, 150, 175, 200, 250, 300};
    // The smallest the kit is drawn at, on a screen too small for the
    // window at 100 % (the debugger panel docked on a narrow screen).
    static constexpr int SCREEN_ZOOM_MIN = 50;

    // The display, in `owner`.
    explicit KitView(QDialog *owner);

    // Places the display and builds the keypad under it, under a menu bar
    // `top` pixels high, in the window's font.
    void build(int top);
    // The kit at scale 1.
    QSize size() const { return kitSize; }
    // The window's parts around the kit, placed with it from now on; the
    // panel is beside the kit when it is open and docked in `dock`.
    void setFrame(QMenuBar *menuBar, StatusLine *statusBar, QWidget *dock, const QDockWidget *dockedPanel);
    // Another panel of `dock`, in the first one's place (a tab beside it)
    // when both are open.
    void addDockedPanel(const QDockWidget *dockedPanel) { panels.push_back(dockedPanel); }

    // Shows `text` on the display, at once, and sets the CTL key from `ctl`.
    void showDisplay(const QString &text, bool ctl);
    bool ctlChecked() const;
    // Gives the keyboard to the kit's keys.
    void takeFocus(Qt::FocusReason reason);

    // The zoom asked for, in per cent: the kit's scale, or more where the
    // screen holds no window that large (the kit then shows smaller, and
    // gets this zoom back on a screen that holds it). A window resized by
    // hand makes its scale the zoom.
    int zoom() const;
    // The scale the kit is drawn at, in per cent.
    int shownZoom() const;
    // Scales the kit to `percent` (clamped) and sizes the window to it.
    void setZoom(int percent);
    // The next step above the zoom asked for, and below the zoom shown.
    void zoomIn();
    void zoomOut();
    void actualSize() { setZoom(ZOOM_MIN); }
    // Sizes the window to the kit at the zoom asked for with the panel as
    // it is now (docked or not), and lays it out.
    void refit() { fitWindow(held ? asked : scale); }
    // Places the kit, the docked panel and the status bar in the window's
    // size; the kit takes the largest scale that fits.
    void layout();
    // The window is about to show: the desktop frames it after that, and
    // the first time the window is shown with its frame known it is fitted
    // again to its screen with it.
    void watchFrame();
    // The status bar's sentence needs more room than the bar has: the
    // window grows to give it.
    void statusGrew();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A key of the keypad was clicked.
    void pressed(Key key);
    // The user chose a new zoom.
    void zoomChanged();

private:
    // The window's size for the kit at `scale` with the panel as it is.
    QSize windowSize(double scale) const;
    // The smallest window is the kit at 100 % with the panel as it is now,
    // so closing or floating the panel lets the window shrink. Both sizes
    // are held to the screen's room, and a window resized is moved back
    // onto its screen where its frame would cross the screen's edge.
    void fitWindow(double scale);
    // The window's size that the available part of its screen holds with
    // the window's frame; empty without a screen.
    QSize screenRoom() const;
    // The window's frame, as far as the desktop has told it.
    QMargins frameMargins() const;
    // Moves the window's frame wholly onto its screen's available part
    // (its top left first where the frame is larger).
    void keepOnScreen();
    int dockedWidth() const;
    // The tallest of the docked panels' smallest heights.
    int dockedHeight() const;
    // The menu bar's height, the window's font, and the status bar's height
    // in a window `width` wide, at scale `s`.
    int menuHeightAt(double s) const;
    QFont scaledFont(double s) const;
    int barHeight(int width, double s) const;

    QDialog *window;
    LedLabel *led;
    QAbstractButton *ctlKey = nullptr;
    QAbstractButton *crKey = nullptr;
    // The kit's widgets and their places at scale 1, from the kit's top left.
    struct Place {
        QWidget *widget;
        QRect rect;
    };
    std::vector<Place> places;
    QSize kitSize; // at scale 1
    int menuHeight = 0;
    int baseMenuHeight = 0; // at scale 1
    double scale = 1.0;     // as drawn
    // The zoom asked for while the screen holds the window back from its
    // size (`fitted`); a size set by hand ends that.
    double asked = 1.0;
    bool held = false;
    QSize fitted;
    // The screen cannot hold the window even at 100 %: the kit may go down
    // to SCREEN_ZOOM_MIN.
    bool cramped = false;
    bool fitting = false;
    QMenuBar *menus = nullptr;
    StatusLine *status = nullptr;
    QWidget *dockHost = nullptr;
    const QDockWidget *panel = nullptr;
    std::vector<const QDockWidget *> panels; // the first is `panel`
};
