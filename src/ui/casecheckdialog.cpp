/*
 * Shows how the program in memory did against a case file and puts a chosen case into the kit's
 * machine. Both the file chooser and Check Again lead to check(), which shows the window, has the
 * model grade the file and refreshes the labels and buttons; setUpCase() then works on a row of
 * that result. The machine is asked for anew at each use and never kept, because a null answer
 * means a program is running and the work has to be refused.
 */
#include "ui/casecheckdialog.h"

#include "ui/casecheck.h"
#include "ui/paneltext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString LAST_FILE_KEY = QStringLiteral("cases/lastFile");

// The list's width in average characters: a case's name and a sentence of
// what was expected and found.
constexpr int NAME_CHARS = 24;
constexpr int RESULT_CHARS = 64;
// Between the kit's window and this one, when it first opens beside it.
constexpr int GAP = 8;
constexpr int LIST_ROWS = 10;

// `what` completes the sentence after "before", so it has to be a phrase such as "setting up a
// case".
QString runningSentence(const char *what)
{
    return QStringLiteral("A program is running: press ESC to stop it before %1.").arg(QLatin1String(what));
}

} // namespace

CaseCheckDialog::CaseCheckDialog(QWidget *window, MachineAccess machineAccess)
    : QDialog(window, Qt::Window)
    , machine(std::move(machineAccess))
    , model(new CaseCheckModel(this))
    , fileLine(new QLabel)
    , message(new QLabel)
    , view(new QTreeView)
{
    setWindowTitle(QStringLiteral("Check Against Cases - Tavro"));
    setObjectName(QStringLiteral("caseCheck"));

    fileLine->setObjectName(QStringLiteral("caseFile"));
    // The title comes from the case file; in a label's default format, text that looks like markup
    // would be rendered instead of shown as written.
    fileLine->setTextFormat(Qt::PlainText);
    fileLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setObjectName(QStringLiteral("caseMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    view->setObjectName(QStringLiteral("cases"));
    view->setAccessibleName(QStringLiteral("Cases"));
    view->setAccessibleDescription(
        QStringLiteral("Each case of the case file, passed or failed, with what was expected and found; "
                       "a double click or Set Up Case sets the machine to the case's inputs"));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    const QFontMetrics fm(view->font());
    view->setColumnWidth(CaseCheckModel::CASE, fm.averageCharWidth() * NAME_CHARS);
    view->header()->setStretchLastSection(true);
    // Room for 24 + 64 = 88 average characters across and 10 lines down; the last column takes
    // whatever the first leaves.
    view->setMinimumSize(fm.averageCharWidth() * (NAME_CHARS + RESULT_CHARS), fm.height() * LIST_ROWS);
    connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            setUpCase(index.row());
    });
    // setModel() has to come first: it gives the view the selection model connected here.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CaseCheckDialog::selectionMoved);

    auto *hint = new QLabel(QStringLiteral(
        "Set up a failed case to put its bytes and registers into the kit, then step through it and "
        "watch the debugger panel. The check itself leaves the kit as it is."));
    hint->setWordWrap(true);

    auto *buttons = new QDialogButtonBox;
    setUpButton = buttons->addButton(QStringLiteral("&Set Up Case"), QDialogButtonBox::ActionRole);
    setUpButton->setObjectName(QStringLiteral("setUpCase"));
    setUpButton->setAccessibleDescription(
        QStringLiteral("Sets the machine to the selected case's inputs: the program as memory holds it, the "
                       "case's bytes and registers, PC at its start"));
    againButton = buttons->addButton(QStringLiteral("Check &Again"), QDialogButtonBox::ActionRole);
    againButton->setObjectName(QStringLiteral("checkAgain"));
    againButton->setAccessibleDescription(
        QStringLiteral("Reads the case file again and checks the program memory holds now"));
    QPushButton *other =
        buttons->addButton(QStringLiteral("&Other Case File\u2026"), QDialogButtonBox::ActionRole);
    other->setObjectName(QStringLiteral("otherCaseFile"));
    QPushButton *close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in the
    // list could then click one of them.
    for (QPushButton *b : {setUpButton, againButton, other})
        b->setAutoDefault(false);
    connect(setUpButton, &QPushButton::clicked, this, [this] {
        const QModelIndex current = view->currentIndex();
        if (current.isValid())
            setUpCase(current.row());
    });
    connect(againButton, &QPushButton::clicked, this, [this] { check(caseFile); });
    connect(other, &QPushButton::clicked, this, &CaseCheckDialog::chooseAndCheck);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileLine);
    layout->addWidget(message);
    layout->addWidget(view, 1);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    selectionMoved();
    againButton->setEnabled(false);
}

QString CaseCheckDialog::lastCaseFile() { return QSettings().value(LAST_FILE_KEY).toString(); }

void CaseCheckDialog::chooseAndCheck()
{
    if (!machine()) {
        if (isVisible())
            say(runningSentence("checking it against cases"));
        else
            emit told(runningSentence("checking it against cases"));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        isVisible() ? static_cast<QWidget *>(this) : parentWidget(),
        QStringLiteral("Check Against Cases - Tavro"), caseFile.isEmpty() ? lastCaseFile() : caseFile,
        QStringLiteral("Case files (*.toml);;All files (*)"));
    // Cancelling gives an empty path and leaves the last result on show.
    if (!path.isEmpty())
        check(path);
}

void CaseCheckDialog::check(const QString &path)
{
    if (!placed && parentWidget()) {
        // Beside the kit, or under it, rather than over its display, where
        // the screen has room; else where the desktop puts it.
        placed = true;
        // Sized before it is measured: the window may not have been shown yet, and the fit below
        // depends on its size.
        adjustSize();
        const QRect kit = parentWidget()->window()->frameGeometry();
        const QSize size = frameGeometry().size();
        const QScreen *screen = parentWidget()->window()->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        // Right, left, then below; the first place that fits wins. With the kit 400 wide at x 100,
        // topRight() is x 499 and this window goes to 507. If it is 600 wide it ends at 1106: fine
        // on a screen 1920 wide, too far on one of 1024, where the left side (100 - 608 = -508)
        // fails too and only the place below is left. An empty `room` contains nothing, so the
        // window is not moved.
        for (const QPoint at :
             {kit.topRight() + QPoint(GAP, 0), kit.topLeft() - QPoint(GAP + size.width(), 0),
              kit.bottomLeft() + QPoint(0, GAP)}) {
            if (room.contains(QRect(at, size))) {
                move(at);
                break;
            }
        }
    }
    // Shown before the machine is asked for, so that a refusal can be read in the window's own
    // message line.
    show();
    raise();
    activateWindow();
    task85 *t = machine();
    if (!t) {
        say(runningSentence("checking it against cases"));
        return;
    }
    // Recorded before the file is read, so a file with a mistake can be corrected and checked
    // again. `path` may be caseFile itself, as Check Again passes it.
    caseFile = path;
    QSettings().setValue(LAST_FILE_KEY, path);
    againButton->setEnabled(true);
    const QString name = QFileInfo(path).fileName();

    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = model->check(path, t->memory, error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        fileLine->setText(name);
        say(error);
    } else {
        fileLine->setText(model->title().isEmpty() ? name
                                                   : model->title() + QStringLiteral(" \u2014 ") + name);
        say(model->summary());
        // Selecting the first case makes Set Up Case usable at once; a file without cases gives an
        // invalid index and no selection.
        view->setCurrentIndex(model->index(0, CaseCheckModel::CASE));
    }
    fileLine->setAccessibleName(QStringLiteral("Case file: ") + fileLine->text());
    // A model reset clears the current row without a signal, so after a failed read the button
    // could stay enabled without this call.
    selectionMoved();
}

void CaseCheckDialog::setUpCase(int row)
{
    task85 *t = machine();
    if (!t) {
        say(runningSentence("setting up a case"));
        return;
    }
    // The program is what the machine holds at this moment, so changes made since the check are
    // included.
    const QString start = hexText(model->setUp(row, *t), 4);
    // Both texts go into one arg() call: with two calls, a "%2" inside a case's name would be
    // replaced by the address.
    emit machineSet(QStringLiteral("Case \u201C%1\u201D is set up, PC at %2: single-step it with "
                                   "ESC G CR S CR %2 CR and follow it in the debugger panel.")
                        .arg(model->caseName(row), start));
}

void CaseCheckDialog::say(const QString &sentence)
{
    message->setText(sentence);
    message->setAccessibleName(sentence);
}

void CaseCheckDialog::selectionMoved() { setUpButton->setEnabled(view->currentIndex().isValid()); }
