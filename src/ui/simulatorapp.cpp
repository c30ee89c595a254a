#include "ui/simulatorapp.h"

#include "ui/boxkeys.h"
#include "ui/kitserver.h"
#include "ui/simulatordialog.h"

#include <QAbstractSpinBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>

SimulatorApp::SimulatorApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tavro"));
    setOrganizationName(QStringLiteral("tavro")); // settings in ~/.config/tavro/
    carryOverSettings();
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("tavro"));
    setWindowIcon(QIcon(QStringLiteral(":/tavro.png")));
    accelTable = acceleratorTable();
}

void carryOverSettings()
{
    QSettings now;
    if (!now.allKeys().isEmpty())
        return;
    const QSettings before(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Unknown Organization"), QCoreApplication::applicationName());
    for (const QString &key : before.allKeys())
        now.setValue(key, before.value(key));
}

bool SimulatorApp::initInstance(int splashMs, KitServer *server, const QStringList &files, WindowHost *host)
{
    auto *dialog = new SimulatorDialog(splashMs, HelpWindows::defaultDirs(), host);
    setMainDialog(dialog);
    if (server)
        connect(server, &KitServer::handedOver, dialog, &SimulatorDialog::takeHandover);
    // Loaded once the start-up picture has gone.
    dialog->openProgramFiles(files);
    dialog->exec();
    setMainDialog(nullptr);
    delete dialog;
    return false;
}

// Every event passes here before the window, box or menu it is meant for
// sees it; a key of the accelerator table goes to the main window instead,
// so Enter never presses a box's button and Esc never closes a box or menu.
bool SimulatorApp::notify(QObject *receiver, QEvent *event)
{
    if (translateAccelerator(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

bool SimulatorApp::translateAccelerator(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !mainDialog || accelTable.empty())
        return false;
    // An open popup takes every key: a menu, a file name's completion list,
    // a combo box's list; and so does the menu bar with the keyboard (F10).
    if (QApplication::activePopupWidget() || mainDialog->menuBar()->hasFocus())
        return false;
    // So does an open box, but for those that leave the kit's keys to the
    // kit (About, the registers, the help page's error).
    if (const QWidget *box = QApplication::activeModalWidget();
        box && box != mainDialog && !leavesKeysToKit(box))
        return false;
    // The widget the key is for: the receiver, or, for a key the desktop
    // hands to a window first, the widget with the focus there.
    QWidget *target =
        receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : QApplication::focusWidget();
    // Text typed into a field of another window is that window's, and so is
    // every key of a file dialog or of a popup, even one just closed: a
    // combo box's list closes on the Enter it sees before the key press,
    // which still goes to the list. The debugger panel's fields, docked or
    // floating, follow their own rule below.
    if (target && target->window() != mainDialog && !mainDialog->panelHolds(target)) {
        if (qobject_cast<QLineEdit *>(target) || qobject_cast<QAbstractSpinBox *>(target) ||
            qobject_cast<QFileDialog *>(target->window()) || target->window()->windowType() == Qt::Popup)
            return false;
    }
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const std::optional<Key> key = kitKeyOf(keyEvent->key(), keyEvent->modifiers());
    const Accelerator *match =
        key ? nullptr : matchAccelerator(accelTable, keyEvent->key(), keyEvent->modifiers());
    if (!key && !match)
        return false;
    // The debugger panel's fields take the kit's keys as text, and Esc is
    // the panel's (DebuggerPanel::keyPressEvent); the window's own commands
    // (F1, F9, zoom) still work there.
    if (key && mainDialog->panelHolds(target))
        return false;
    // Claiming the shortcut stage keeps any shortcut from taking the key.
    keyEvent->accept();
    if (type == QEvent::KeyPress) {
        if (key)
            mainDialog->press(*key);
        else
            mainDialog->command(match->command);
    }
    return true;
}
