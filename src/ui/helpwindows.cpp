/*
 * Finds the help page and opens the windows that show it, along with the About box. The help and
 * opcode windows are made on first use and kept in guarded pointers, so asking again brings the
 * open one forward. Closing one deletes it and clears its pointer, and the next request searches
 * the directories afresh. The error and About boxes block their caller until they are closed.
 */
#include "ui/helpwindows.h"

#include "ui/aboutdialog.h"
#include "ui/boxkeys.h"
#include "ui/helpbrowser.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// The opcode table's window when it first opens.
constexpr int OPCODE_WINDOW_WIDTH = 640, OPCODE_WINDOW_HEIGHT = 520;

} // namespace

QString findHelpFile(const QStringList &dirs)
{
    for (const QString &dir : dirs) {
        // A relative directory is resolved against the current directory here; the absolute result
        // stays right if that directory changes later.
        const QFileInfo file(QDir(dir), QStringLiteral("Help.html"));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

HelpWindows::HelpWindows(QWidget *window, QStringList helpDirs)
    : owner(window)
    , dirs(std::move(helpDirs))
{}

QStringList HelpWindows::defaultDirs()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return {QStringLiteral("."), appDir, appDir + QStringLiteral("/../share/tavro"),
            QStringLiteral(TAVRO_DATADIR)};
}

void HelpWindows::reportMissingPage()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error - Tavro"),
                    QStringLiteral("Error opening help file."), QMessageBox::Ok, owner);
    // Has to come before exec(), which does not return until the box is closed.
    leaveKeysToKit(&box);
    box.exec();
}

// The page in the kit's own window, whatever the desktop's browser does;
// its button opens it there.
void HelpWindows::openHelp()
{
    if (!helpWindow) {
        const QString path = findHelpFile(dirs);
        if (path.isEmpty()) {
            reportMissingPage();
            return;
        }
        auto *window = new HelpBrowser(owner, path);
        // Deleting on close is what sets the QPointer back to null; a window merely hidden would
        // be reused with its old page.
        window->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow = window;
    }
    helpWindow->show();
    // For a window already open, show() changes nothing; raising and activating bring it out from
    // behind others.
    helpWindow->raise();
    helpWindow->activateWindow();
}

void HelpWindows::showOpcodeTable()
{
    if (!opcodeWindow) {
        const QString path = findHelpFile(dirs);
        if (path.isEmpty()) {
            reportMissingPage();
            return;
        }
        auto *window = new QDialog(owner, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Tavro - Opcode Table"));
        window->setObjectName(QStringLiteral("opcodeTable"));
        auto *browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("opcodeBrowser"));
        browser->setAccessibleName(QStringLiteral("Opcode table"));
        browser->setSource(QUrl::fromLocalFile(path));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(OPCODE_WINDOW_WIDTH, OPCODE_WINDOW_HEIGHT);
        opcodeWindow = window;
        // Put off until the event loop runs, after show() below, so that the scroll works on a
        // page laid out at its real size. With the browser as context the call is dropped if the
        // window is deleted first.
        QTimer::singleShot(0, browser, [browser] { browser->scrollToAnchor(QStringLiteral("opcodes")); });
    }
    opcodeWindow->show();
    opcodeWindow->raise();
    opcodeWindow->activateWindow();
}

void HelpWindows::showAbout()
{
    AboutDialog about(owner);
    leaveKeysToKit(&about);
    about.exec();
}
