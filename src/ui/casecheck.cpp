/*
 * Grades the program in memory against the cases of a file and serves the outcome as a two-column
 * table. A check replaces the file and the results inside one model reset, and the table, the
 * names and the summary are drawn from that pair. Row n of the results is taken to be case n of
 * the file, so the two must change together.
 */
#include "ui/casecheck.h"

#include "grade/report.h"

#include <QFile>

namespace {

const QString PASS_MARK = QStringLiteral("\u2713"); // a check mark
const QString FAIL_MARK = QStringLiteral("\u2717"); // a ballot x

} // namespace

CaseCheckModel::CaseCheckModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

bool CaseCheckModel::check(const QString &path, const std::uint8_t *memory, QString &error)
{
    // Read into a local, so that a failed read never leaves a half-filled file in the model.
    CaseFile read;
    std::string why;
    if (!readcases(QFile::encodeName(path).toStdString(), read, why)) {
        clear();
        error = QString::fromStdString(why);
        return false;
    }
    beginResetModel();
    file = std::move(read);
    results = gradeprogram(memoryprogram(memory), file);
    endResetModel();
    return true;
}

void CaseCheckModel::clear()
{
    beginResetModel();
    file = {};
    results.clear();
    endResetModel();
}

QString CaseCheckModel::caseName(int row) const
{
    return QString::fromStdString(file.cases[static_cast<std::size_t>(row)].name);
}

QString CaseCheckModel::title() const { return QString::fromStdString(file.title); }

QString CaseCheckModel::summary() const
{
    qsizetype passes = 0;
    double score = 0;
    for (const CaseResult &r : results) {
        passes += r.passed ? 1 : 0;
        score += r.score;
    }
    const auto cases = static_cast<qsizetype>(results.size());
    // The noun follows the number of cases, not of passes: one case gives "1 of 1 case passed",
    // four give "1 of 4 cases passed".
    return QStringLiteral("%1 of %2 %3 passed, %4 of %5 points")
        .arg(passes)
        .arg(cases)
        .arg(cases == 1 ? QStringLiteral("case") : QStringLiteral("cases"))
        .arg(QString::fromStdString(scoretext(score)), QString::fromStdString(scoretext(file.maxscore())));
}

std::uint16_t CaseCheckModel::setUp(int row, task85 &t) const
{
    const GradeCase &c = file.cases[static_cast<std::size_t>(row)];
    // setupcase clears memory first: the program is what it holds now.
    const ProgramImage program = memoryprogram(t.memory);
    setupcase(t, program, file, c);
    // The start comes from the copy taken above, not from the machine's memory, which setupcase
    // has changed by now.
    return casestart(program, file, c);
}

int CaseCheckModel::rowCount(const QModelIndex &parent) const
{
    // A table's rows have no children: a count for a valid parent would make a tree view nest the
    // whole list under each row.
    return parent.isValid() ? 0 : static_cast<int>(results.size());
}

int CaseCheckModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : COLUMNS; }

QVariant CaseCheckModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CaseResult &r = results[static_cast<std::size_t>(index.row())];
    const QString name = caseName(index.row());
    const QString line = QString::fromStdString(caseline(r));
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == CASE)
            return (r.passed ? PASS_MARK : FAIL_MARK) + u' ' + name;
        return line;
    case Qt::ToolTipRole:
        return line;
    case Qt::AccessibleTextRole:
        // The glyph says nothing to a screen reader: the words do.
        if (index.column() == CASE)
            return name + (r.passed ? QStringLiteral(": passed") : QStringLiteral(": failed"));
        return r.passed ? line : QStringLiteral("failed: ") + line;
    default:
        return {};
    }
}

QVariant CaseCheckModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == CASE ? QStringLiteral("Case") : QStringLiteral("Result");
}
