// Checks that the kit's window stays on its screen: sized from the zoom and
// the docked debugger panel, it is held to the screen's available part and
// moved back onto it, the kit drawn smaller than the zoom asked for rather
// than cut off; a window that fits is sized and placed as it always was.
// Runs on a 1400x900 screen with a 1024x768 one on its right
// (screen-1400x900.json), with fresh settings and TMPDIR for every test.
#include "kitdriver.h"
#include "ui/debugpanel.h"
#include "ui/kitview.h"
#include "ui/ledlabel.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <iterator>

namespace {

// The screens the test is run on, as its configuration file gives them:
// the window opens on the first.
constexpr QRect SCREEN(0, 0, 1400, 900);
constexpr QRect NARROW_SCREEN(1400, 0, 1024, 768);
// How far from the screen's right edge a window near it is put.
constexpr int NEAR_EDGE = 20;

enum class Act { None, OpenPanel, ZoomIn };

} // namespace

Q_DECLARE_METATYPE(Act)

class FitTest : public KitWindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowStaysOnTheScreen_data();
    void windowStaysOnTheScreen();
    void windowThatFitsIsUnchanged();
    void zoomAskedIsKeptWhileTheScreenHoldsItBack();
    void panelDockedOnANarrowScreenLeavesTheKitInSight();

private:
    DebuggerPanel *panel() const { return dlg->debugger(); }
    QRect room() const { return dlg->screen()->availableGeometry(); }
    // The settings a start reads: the zoom and the panel open and docked or
    // closed.
    static void keep(int zoom, bool docked);
    // Puts the window's frame NEAR_EDGE pixels left of the screen's right
    // edge, `top` down.
    void nearRightEdge(int top);
    // The window wholly on the screen, the status bar inside it at its
    // bottom, and the kit between the menu bar, the status bar and a docked
    // panel.
    void checkOnScreen() const;
};

void FitTest::initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->geometry(), SCREEN); }

// Each case writes its settings before it makes its window.
void FitTest::init() { QVERIFY(enterFreshFolder()); }

void FitTest::cleanup()
{
    destroyWindow();
    leaveFreshFolder();
}

void FitTest::keep(int zoom, bool docked)
{
    QSettings settings;
    settings.setValue(QStringLiteral("view/zoom"), zoom);
    settings.setValue(QStringLiteral("debugger/open"), docked);
    settings.setValue(QStringLiteral("debugger/floating"), false);
}

void FitTest::nearRightEdge(int top)
{
    const QRect frame = dlg->frameGeometry();
    dlg->move(room().right() + 1 - NEAR_EDGE - frame.width(), top);
    QCOMPARE(dlg->frameGeometry().right(), room().right() - NEAR_EDGE);
}

void FitTest::checkOnScreen() const
{
    const QRect frame = dlg->frameGeometry();
    QVERIFY2(room().contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    const QStatusBar *bar = dlg->statusBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->height() > 0);
    QCOMPARE(bar->geometry().bottom(), dlg->height() - 1);
    QVERIFY(room().contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));

    const QWidget *display = ledOf(dlg);
    const auto *keyboard = dlg->findChild<QGroupBox *>(QStringLiteral("keyboard"));
    QVERIFY(keyboard);
    QVERIFY(display->geometry().top() >= dlg->menuBar()->geometry().bottom());
    QVERIFY(keyboard->geometry().bottom() < bar->geometry().top());
    QVERIFY(display->geometry().left() >= 0);
    const auto *dock = dlg->findChild<QMainWindow *>(QStringLiteral("debuggerDock"));
    QVERIFY(dock);
    const int right = dock->isVisible() ? dock->geometry().left() : dlg->width();
    QVERIFY(display->geometry().right() < right);
    QVERIFY(keyboard->geometry().right() < right);
}

void FitTest::windowStaysOnTheScreen_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("docked");
    QTest::addColumn<bool>("nearEdge");
    QTest::addColumn<Act>("act");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("asked");
    // The screen holds the window at the zoom asked for.
    QTest::addColumn<bool>("holds");

    QTest::newRow("panel docked at 150 % from the settings")
        << 150 << true << false << Act::None << 0 << 150 << false;
    QTest::newRow("panel opened near the right edge")
        << 100 << false << true << Act::OpenPanel << 1 << 100 << true;
    QTest::newRow("zoomed in near the right edge") << 100 << false << true << Act::ZoomIn << 1 << 125 << true;
    QTest::newRow("zoomed in to 300 %") << 100 << false << false << Act::ZoomIn << 6 << 300 << false;
    QTest::newRow("zoomed in with the panel docked")
        << 100 << true << true << Act::ZoomIn << 2 << 150 << false;
}

void FitTest::windowStaysOnTheScreen()
{
    QFETCH(int, zoom);
    QFETCH(bool, docked);
    QFETCH(bool, nearEdge);
    QFETCH(Act, act);
    QFETCH(int, times);
    QFETCH(int, asked);
    QFETCH(bool, holds);

    keep(zoom, docked);
    makeWindow();
    QCOMPARE(panel()->isVisible(), docked);
    constexpr int TOP = 100;
    if (nearEdge)
        nearRightEdge(TOP);
    for (int i = 0; i < times; ++i)
        QTest::keyClick(dlg, act == Act::OpenPanel ? Qt::Key_F9 : Qt::Key_Equal,
                        act == Act::OpenPanel ? Qt::NoModifier : Qt::ControlModifier);

    checkOnScreen();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(kitOf(dlg)->zoom(), asked);
    const int shown = kitOf(dlg)->shownZoom();
    if (holds) {
        QCOMPARE(shown, asked);
    } else {
        // The largest scale the screen holds: as wide or as high as it lets.
        QVERIFY(shown < asked);
        QVERIFY(shown >= KitView::ZOOM_MIN);
        QVERIFY(dlg->frameGeometry().width() == room().width() ||
                dlg->frameGeometry().height() == room().height());
    }
    if (nearEdge) {
        // Moved left only as far as it has to be.
        QCOMPARE(dlg->frameGeometry().right(), room().right());
        QCOMPARE(dlg->frameGeometry().top(), TOP);
    }
}

// Opening the panel where the window has room for it: it grows by the
// panel's width at the same place, at 100 %, its smallest size.
void FitTest::windowThatFitsIsUnchanged()
{
    makeWindow();
    const QPoint at(100, 80);
    dlg->move(at);
    const QPoint framed = dlg->frameGeometry().topLeft();
    const QSize alone = dlg->size();
    const QRect display = ledOf(dlg)->geometry();
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(panel()->isVisible());

    checkOnScreen();
    QCOMPARE(dlg->frameGeometry().topLeft(), framed);
    QCOMPARE(dlg->width(), alone.width() + panel()->sizeHint().width());
    QCOMPARE(dlg->size(), dlg->minimumSize());
    QCOMPARE(ledOf(dlg)->geometry(), display);
    QCOMPARE(kitOf(dlg)->zoom(), 100);
    QCOMPARE(kitOf(dlg)->shownZoom(), 100);

    QTest::keyClick(dlg, Qt::Key_F9);
    QCOMPARE(dlg->size(), alone);
    QCOMPARE(dlg->frameGeometry().topLeft(), framed);
}

// The zoom a screen is too small for is the one kept, for a larger screen;
// Zoom In cannot go past it, Zoom Out goes down from what the kit shows,
// and a window resized by hand makes what it shows the zoom.
void FitTest::zoomAskedIsKeptWhileTheScreenHoldsItBack()
{
    keep(KitView::ZOOM_MAX, false);
    makeWindow();
    checkOnScreen();
    const int shown = kitOf(dlg)->shownZoom();
    QVERIFY(shown < KitView::ZOOM_MAX);
    QCOMPARE(kitOf(dlg)->zoom(), KitView::ZOOM_MAX);
    QCOMPARE(QSettings().value(QStringLiteral("view/zoom")).toInt(), KitView::ZOOM_MAX);
    const QSize held = dlg->size();
    QTest::keyClick(dlg, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(kitOf(dlg)->zoom(), KitView::ZOOM_MAX);
    QCOMPARE(dlg->size(), held);

    // Zoom Out: the step below the scale shown, which the screen holds.
    QTest::keyClick(dlg, Qt::Key_Minus, Qt::ControlModifier);
    const int lower = *std::find_if(std::rbegin(KitView::ZOOM_STEPS), std::rend(KitView::ZOOM_STEPS),
                                    [shown](int step) { return step < shown; });
    QCOMPARE(kitOf(dlg)->zoom(), lower);
    QCOMPARE(kitOf(dlg)->shownZoom(), lower);
    QCOMPARE(QSettings().value(QStringLiteral("view/zoom")).toInt(), lower);
    checkOnScreen();

    // Held back again, then resized by hand.
    kitOf(dlg)->setZoom(KitView::ZOOM_MAX);
    QCOMPARE(kitOf(dlg)->zoom(), KitView::ZOOM_MAX);
    dlg->resize(dlg->size() * 3 / 4);
    QTRY_VERIFY(kitOf(dlg)->shownZoom() < shown);
    QCOMPARE(kitOf(dlg)->zoom(), kitOf(dlg)->shownZoom());
}

// The narrow screen holds the window with the panel docked at 100 % only
// with the kit drawn smaller, beside the panel and not under it; closed,
// the panel leaves the kit as it was.
void FitTest::panelDockedOnANarrowScreenLeavesTheKitInSight()
{
    makeWindow();
    dlg->move(NARROW_SCREEN.topLeft() + QPoint(NEAR_EDGE, NEAR_EDGE));
    QTRY_COMPARE(dlg->screen()->geometry(), NARROW_SCREEN);
    const QSize alone = dlg->size();
    const QRect display = ledOf(dlg)->geometry();
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(panel()->isVisible());
    QVERIFY(alone.width() + panel()->sizeHint().width() > room().width());

    checkOnScreen();
    QCOMPARE(kitOf(dlg)->zoom(), KitView::ZOOM_MIN);
    QVERIFY(kitOf(dlg)->shownZoom() < KitView::ZOOM_MIN);
    QVERIFY(kitOf(dlg)->shownZoom() >= KitView::SCREEN_ZOOM_MIN);

    QTest::keyClick(dlg, Qt::Key_F9);
    QCOMPARE(dlg->size(), alone);
    QCOMPARE(ledOf(dlg)->geometry(), display);
    QCOMPARE(kitOf(dlg)->shownZoom(), KitView::ZOOM_MIN);
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    FitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fit_test.moc"
