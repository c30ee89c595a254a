/*
 * Shows a local help page in a window of its own, with the page's path and a button below it. The
 * path given at construction feeds the view, the label and the button, and does not change
 * afterwards.
 */
#include "ui/helpbrowser.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int HELP_WIDTH = 760, HELP_HEIGHT = 600;

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent, const QString &path)
    : QDialog(parent, Qt::Window)
    , page(path)
    , browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Tavro - Help"));
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setAccessibleName(QStringLiteral("Help"));
    // Links out of the page go to the desktop's browser.
    browser->setOpenExternalLinks(true);
    // Links between local pages are followed inside this view, so what it shows can move away from
    // `page`.
    browser->setSource(QUrl::fromLocalFile(page));

    auto *where = new QLabel(page, this);
    where->setObjectName(QStringLiteral("helpPath"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    where->setAccessibleName(QStringLiteral("Help page: ") + page);
    auto *external = new QPushButton(QStringLiteral("Open in &Browser"), this);
    external->setObjectName(QStringLiteral("openInBrowser"));
    // In a QDialog a push button is an auto-default button, which Enter could press; this keeps
    // Enter from opening the desktop's browser.
    external->setAutoDefault(false);
    external->setAccessibleDescription(QStringLiteral("Opens the help page in the desktop's web browser"));
    // Opens the page the window was made for, not the one reached by following links.
    connect(external, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(page)); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(where, 1);
    bottom->addWidget(external);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(browser, 1);
    layout->addLayout(bottom);
    resize(HELP_WIDTH, HELP_HEIGHT);
}
