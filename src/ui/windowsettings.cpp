/*
 * Carries the zoom and the debugger panel's state between the widgets and QSettings, and keeps
 * single values through static functions. A panel left floating is restored in two steps: restore
 * only marks it, and showFloatingPanel shows it later. QSettings is made without arguments, so the
 * application's organization and name must be set before any call here.
 */
#include "ui/windowsettings.h"

#include "core/cpu/timing.h"
#include "ui/debugpanel.h"
#include "ui/kitview.h"

#include <QSettings>

namespace {

// These keys are the stored format: renaming one makes the value users already have fall back to
// its default.
const QString ZOOM_KEY = QStringLiteral("view/zoom");
const QString PANEL_OPEN_KEY = QStringLiteral("debugger/open");
const QString PANEL_FLOATING_KEY = QStringLiteral("debugger/floating");
const QString PANEL_GEOMETRY_KEY = QStringLiteral("debugger/geometry");
const QString CLOCK_KEY = QStringLiteral("timing/clockKHz");
const QString KIT_SPEED_KEY = QStringLiteral("timing/kitSpeed");
const QString HISTORY_SIZE_KEY = QStringLiteral("debugger/historySize");
const QString ASSEMBLER_OPEN_KEY = QStringLiteral("assembler/open");
// Instructions the run history keeps unless the user set another number.
constexpr qulonglong HISTORY_SIZE_DEFAULT = 1'000'000;

} // namespace

WindowSettings::WindowSettings(KitView &view, DebuggerPanel &debugger)
    : kit(view)
    , panel(debugger)
{}

void WindowSettings::restore()
{
    const QSettings settings;
    // save does nothing while this is set, so a save set off by the panel's changes below cannot
    // store a half-restored state.
    restoring = true;
    const int percent = settings.value(ZOOM_KEY, KitView::ZOOM_MIN).toInt();
    if (settings.value(PANEL_OPEN_KEY, false).toBool()) {
        if (settings.value(PANEL_FLOATING_KEY, false).toBool()) {
            panel.setFloating(true);
            panel.hide();
            floatingAtStart = true;
        } else {
            panel.show();
        }
    }
    restoring = false;
    // The zoom was read before the panel changed, and is applied with saving allowed again.
    kit.setZoom(percent);
}

void WindowSettings::save() const
{
    if (restoring)
        return;
    QSettings settings;
    settings.setValue(ZOOM_KEY, kit.zoom());
    // A floating panel waits for the window to come up (see showFloatingPanel).
    settings.setValue(PANEL_OPEN_KEY, floatingAtStart || !panel.isHidden());
    // The geometry is written only for a visible floating panel, so docking or hiding it leaves
    // the last floating place stored.
    settings.setValue(PANEL_FLOATING_KEY, panel.isFloating());
    if (panel.isFloating() && panel.isVisible())
        settings.setValue(PANEL_GEOMETRY_KEY, panel.saveGeometry());
}

void WindowSettings::showFloatingPanel(QPoint beside)
{
    if (!floatingAtStart)
        return;
    // Cleared before the panel shows, so this happens once per restore and save goes by the
    // panel's real state from here on.
    floatingAtStart = false;
    // With no geometry stored the byte array is empty, restoreGeometry returns false and the panel
    // goes to `beside`.
    if (!panel.restoreGeometry(QSettings().value(PANEL_GEOMETRY_KEY).toByteArray()))
        panel.move(beside);
    panel.show();
}

std::uint32_t WindowSettings::clockKhz()
{
    const std::uint32_t kept = QSettings().value(CLOCK_KEY, CLOCK_KHZ_DEFAULT).toUInt();
    return clockinrange(kept) ? kept : CLOCK_KHZ_DEFAULT;
}

void WindowSettings::keepClockKhz(std::uint32_t khz) { QSettings().setValue(CLOCK_KEY, khz); }

bool WindowSettings::kitSpeed() { return QSettings().value(KIT_SPEED_KEY, false).toBool(); }

void WindowSettings::keepKitSpeed(bool on) { QSettings().setValue(KIT_SPEED_KEY, on); }

std::size_t WindowSettings::historySize()
{
    bool ok = false;
    const qulonglong kept = QSettings().value(HISTORY_SIZE_KEY, HISTORY_SIZE_DEFAULT).toULongLong(&ok);
    // Text that is not a number clears ok and gives the default; a stored 0 is a valid number and
    // is returned as 0.
    return ok ? static_cast<std::size_t>(kept) : HISTORY_SIZE_DEFAULT;
}

void WindowSettings::keepHistorySize(std::size_t steps)
{
    QSettings().setValue(HISTORY_SIZE_KEY, static_cast<qulonglong>(steps));
}

bool WindowSettings::assemblerOpen() { return QSettings().value(ASSEMBLER_OPEN_KEY, false).toBool(); }

void WindowSettings::keepAssemblerOpen(bool open) { QSettings().setValue(ASSEMBLER_OPEN_KEY, open); }
