/*
 * Lays out the kit's widgets and keeps window size and scale in step, in two directions.
 * fitWindow() goes from a wanted scale to a window size, bounded by the screen; layout() goes from
 * the size the window really has to the largest scale that fits, and places everything. build()
 * has to run first, then setFrame(), since layout() does nothing without a panel. The difference
 * between the zoom asked for and the one drawn is kept in `held` and `asked`, so that a later
 * refit can restore it.
 */
#include "ui/kitview.h"

#include "ui/commands.h"
#include "ui/dialogunits.h"
#include "ui/ledlabel.h"
#include "ui/onscreen.h"
#include "ui/statusline.h"

#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The display's character height at scale 1 (see LedLabel::setTextSize).
constexpr int LED_TEXT_SIZE = -108;

// The kit's template, in dialog units: its size, the display and the
// keyboard box.
constexpr int KIT_WIDTH = 341, KIT_HEIGHT = 151;
// The places leave 7 units all round: 7 + 327 + 7 is the width of 341, the display ends at 61 with
// the box starting at 68, and the box ends at 144 of 151.
constexpr QRect DISPLAY_PLACE(7, 7, 327, 54);
constexpr QRect KEYBOARD_PLACE(7, 68, 327, 76);

} // namespace

KitView::KitView(QDialog *owner)
    : QObject(owner)
    , window(owner)
    , led(new LedLabel(owner))
{}

void KitView::build(int top)
{
    const DialogUnits du(window->font());
    menuHeight = baseMenuHeight = top;
    kitSize = QSize(du.x(KIT_WIDTH), du.y(KIT_HEIGHT));
    // The stored rectangle leaves out `top`: layout() adds the menu bar's height itself, which
    // changes with the scale.
    const auto place = [&](QWidget *w, QRect at) {
        const QRect rect = du.rect(at.x(), at.y(), at.width(), at.height());
        w->setGeometry(rect.translated(0, top));
        places.push_back({w, rect});
    };

    place(led, DISPLAY_PLACE);
    led->setObjectName(QStringLiteral("display"));
    led->setAccessibleDescription(QStringLiteral("LED display"));
    led->setTypeface(QStringLiteral("Courier New"))
        .setTextSize(LED_TEXT_SIZE)
        .setBold(true)
        .setBackground(0x202020)
        .setForeground(0x0000FF);

    auto *keyboard = new QGroupBox(QStringLiteral("Keyboard"), window);
    keyboard->setObjectName(QStringLiteral("keyboard"));
    place(keyboard, KEYBOARD_PLACE);
    keyboard->setAlignment(Qt::AlignHCenter);
    keyboard->setEnabled(false);
    // Disabled as the template has it, it is still the keypad's caption:
    // drawn in the colour of text, not greyed.
    QPalette caption = keyboard->palette();
    caption.setColor(QPalette::Disabled, QPalette::WindowText,
                     caption.color(QPalette::Active, QPalette::WindowText));
    keyboard->setPalette(caption);

    QWidget *previous = nullptr;
    for (const KeypadButton &key : keypadButtons()) {
        const auto text = [](std::string_view s) {
            return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        };
        // A child of the window, not of the keyboard box: the box is disabled, and Qt would
        // disable its children with it.
        auto *b = new QPushButton(text(key.caption), window);
        place(b, QRect(KEYPAD_COLUMN_X[key.column], KEYPAD_ROW_Y[key.row], KEYPAD_BUTTON_WIDTH,
                       KEYPAD_BUTTON_HEIGHT));
        const int controlId = controlIdOf(key);
        b->setObjectName(QStringLiteral("key%1").arg(controlId));
        // In a dialog push buttons are auto-default, and Enter would click one of them.
        b->setAutoDefault(false);
        b->setCheckable(key.isBox());
        b->setAccessibleDescription(text(key.description));
        // Keys without a Key value get no connection, so a click on them raises no signal.
        if (const std::optional<Key> pressedKey = key.key)
            connect(b, &QPushButton::clicked, this, [this, pressedKey] { emit pressed(*pressedKey); });
        if (controlId == IDC_CTL)
            ctlKey = b;
        else if (controlId == IDC_KEY_CR)
            crKey = b;
        if (previous)
            QWidget::setTabOrder(previous, b);
        previous = b;
    }
}

void KitView::setFrame(QMenuBar *menuBar, StatusLine *statusBar, QWidget *dock,
                       const QDockWidget *dockedPanel)
{
    menus = menuBar;
    status = statusBar;
    dockHost = dock;
    panel = dockedPanel;
    panels = {dockedPanel};
}

void KitView::showDisplay(const QString &text, bool ctl)
{
    if (led->text() != text)
        led->setText(text);
    ctlKey->setChecked(ctl);
    // Painted before this returns, without waiting for the event loop.
    led->repaint();
}

bool KitView::ctlChecked() const { return ctlKey->isChecked(); }

void KitView::takeFocus(Qt::FocusReason reason) { crKey->setFocus(reason); }

// With 200 % asked for on a screen that holds only 160 %, this gives 200 and shownZoom() gives
// 160. From there zoomIn() goes to 250 and zoomOut() to 150, so zooming out visibly shrinks the
// kit.
int KitView::zoom() const { return static_cast<int>(std::lround((held ? asked : scale) * 100)); }

int KitView::shownZoom() const { return static_cast<int>(std::lround(scale * 100)); }

// At scale 1 the widgets take the window's own font again.
QFont KitView::scaledFont(double s) const
{
    // A default QFont sets no attributes, so a widget given it inherits the window's font.
    QFont f;
    if (s != 1.0) {
        f = window->font();
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * s);
        else
            f.setPixelSize(static_cast<int>(std::lround(f.pixelSize() * s)));
    }
    return f;
}

void KitView::statusGrew()
{
    if (!status || !panel)
        return;
    // Only a bar that is too low causes a refit; a shorter sentence does not shrink the window.
    if (status->height() < barHeight(window->width(), scale))
        refit();
}

void KitView::setZoom(int percent)
{
    percent = std::clamp(percent, ZOOM_MIN, ZOOM_MAX);
    fitWindow(percent / 100.0);
    emit zoomChanged();
}

void KitView::zoomIn()
{
    for (int step : ZOOM_STEPS)
        if (step > zoom())
            return setZoom(step);
}

void KitView::zoomOut()
{
    // Walks the steps from the top down, so they have to stay in ascending order for the nearest
    // one to be found.
    for (auto it = std::rbegin(ZOOM_STEPS); it != std::rend(ZOOM_STEPS); ++it)
        if (*it < shownZoom())
            return setZoom(*it);
}

// The widest panel counts, not the sum, as docked panels share one place. isHidden() is used
// because isVisible() would be false for each panel while the window itself is not yet shown.
int KitView::dockedWidth() const
{
    int width = 0;
    for (const QDockWidget *p : panels)
        if (!p->isHidden() && !p->isFloating())
            width = std::max(width, p->sizeHint().width());
    return width;
}

int KitView::dockedHeight() const
{
    int height = 0;
    for (const QDockWidget *p : panels)
        if (!p->isHidden() && !p->isFloating())
            height = std::max(height, p->minimumSizeHint().height());
    // Two panels docked in one place add their tabs.
    return height > 0 ? std::max(height, dockHost->minimumSizeHint().height()) : 0;
}

int KitView::menuHeightAt(double s) const { return static_cast<int>(std::lround(baseMenuHeight * s)); }

int KitView::barHeight(int width, double s) const { return status->heightAt(width, s); }

QSize KitView::windowSize(double s) const
{
    // Rounded up so that layout() finds at least scale `s` in this size. A kit 801 wide at 1.25
    // needs 1001.25 pixels; 1001 would give a scale just under 1.25.
    int kitWidth = static_cast<int>(std::ceil(kitSize.width() * s));
    int kitHeight = static_cast<int>(std::ceil(kitSize.height() * s));
    kitHeight = std::max(kitHeight, dockedHeight());
    const int width = kitWidth + dockedWidth();
    return {width, menuHeightAt(s) + kitHeight + barHeight(width, s)};
}

QSize KitView::screenRoom() const
{
    const QScreen *screen = window->screen();
    if (!screen)
        return {};
    const QMargins frame = frameMargins();
    return screen->availableGeometry().size().shrunkBy(frame);
}

void KitView::fitWindow(double s)
{
    const QSize room = screenRoom();
    const auto bounded = [&room](QSize size) { return room.isEmpty() ? size : size.boundedTo(room); };
    const QSize least = windowSize(1.0);
    const QSize wanted = windowSize(s);
    const QSize before = window->size();
    // Marks the size changes below as the kit's own, so a layout() run during them does not take
    // them for a resize by hand and clear `held`.
    fitting = true;
    cramped = bounded(least) != least;
    held = bounded(wanted) != wanted;
    asked = s;
    fitted = bounded(wanted);
    // The minimum goes first: the old one, perhaps from a wider docked panel, would otherwise stop
    // the window from shrinking.
    window->setMinimumSize(bounded(least));
    window->resize(fitted);
    // Called directly because a resize to the same size sends no event, while the panel or the
    // limits may have changed.
    layout();
    fitting = false;
    // A window as large as the screen lets it be goes where it can be seen.
    if (window->size() != before || held)
        keepOnScreen();
}

void KitView::keepOnScreen()
{
    const QScreen *screen = window->screen();
    if (!screen || !window->isVisible())
        return;
    const QRect frame = window->geometry().marginsAdded(frameMargins());
    const QPoint at = ontoScreen(frame, screen->availableGeometry());
    // pos() and the frame computed here may disagree about the frame's margins, so the window is
    // moved by the difference rather than to `at`.
    if (at != frame.topLeft())
        window->move(window->pos() + (at - frame.topLeft()));
}

// Asked of the window itself: the widget's own copy is only brought up to
// date when the window moves or is resized.
QMargins KitView::frameMargins() const
{
    const QWindow *shown = window->windowHandle();
    return shown ? shown->frameMargins() : QMargins();
}

void KitView::watchFrame()
{
    // The handle exists only once the native window has been created; before that this call has no
    // effect.
    if (QWindow *shown = window->windowHandle())
        shown->installEventFilter(this);
}

bool KitView::eventFilter(QObject *watched, QEvent *event)
{
    // Exposures before the frame is known pass by, and the filter stays. The first with non-zero
    // margins removes it, so this refit happens once. The event itself is always passed on.
    if (event->type() == QEvent::Expose && watched == window->windowHandle() && !frameMargins().isNull()) {
        watched->removeEventFilter(this);
        refit();
    }
    return QObject::eventFilter(watched, event);
}

void KitView::layout()
{
    if (!panel)
        return;
    const int width = window->width(), height = window->height();
    // A size set by hand, not the screen, decides the zoom from now on.
    if (!fitting && window->size() != fitted)
        held = false;
    const int docked = dockedWidth();
    // The menu bar and the status bar grow with the kit: the scale that
    // fits is found with their heights at the scale before, then again at
    // the one found, until it settles (their heights are a small part of
    // the window's).
    constexpr int PASSES = 4;
    double s = scale;
    for (int pass = 0; pass < PASSES; ++pass) {
        // With 700 by 400 pixels left for a kit of 500 by 250, the ratios are 1.4 and 1.6, and the
        // smaller one is taken so that both sides fit.
        const QSize room(width - docked, height - menuHeightAt(s) - barHeight(width, s));
        const double fit = std::min(static_cast<double>(room.width()) / kitSize.width(),
                                    static_cast<double>(room.height()) / kitSize.height());
        s = std::clamp(fit, (cramped ? SCREEN_ZOOM_MIN : ZOOM_MIN) / 100.0, ZOOM_MAX / 100.0);
    }
    // Measured again, since the loop's last room used the bar heights of the scale before.
    const QSize room(width - docked, height - menuHeightAt(s) - barHeight(width, s));
    const bool rescaled = s != scale;
    scale = s;
    menuHeight = menuHeightAt(s);
    // Centres the kit across the room: 800 wide with a kit of 700 gives 50. A kit wider than the
    // room starts at 0, not off the window's left edge.
    const int left = std::max(0, static_cast<int>((room.width() - kitSize.width() * s) / 2));
    const auto scaled = [s](int v) { return static_cast<int>(std::lround(v * s)); };
    for (const Place &p : places)
        p.widget->setGeometry(left + scaled(p.rect.x()), menuHeight + scaled(p.rect.y()),
                              scaled(p.rect.width()), scaled(p.rect.height()));
    // Fonts are set only when the scale changed, which spares the work on a plain resize. The
    // display is left out because its text size is set separately below.
    if (rescaled) {
        const QFont f = scaledFont(s);
        menus->setFont(f);
        status->setScale(s);
        for (const Place &p : places)
            if (p.widget != led)
                p.widget->setFont(f);
        // The sign is turned for the comparison: at 1.5 the size is -162, and the display's
        // present height is compared with 162.
        const int ledSize = scaled(LED_TEXT_SIZE);
        if (led->fontSpec().height != -ledSize)
            led->setTextSize(ledSize);
    }
    const int bar = barHeight(width, s);
    menus->setGeometry(0, 0, width, menuHeight);
    status->setGeometry(0, height - bar, width, bar);
    dockHost->setVisible(docked > 0);
    // The panel's host fills the strip at the right between menu bar and status bar; the kit's
    // room above already leaves out this width.
    if (docked > 0)
        dockHost->setGeometry(width - docked, menuHeight, docked, height - menuHeight - bar);
}
