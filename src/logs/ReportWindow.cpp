/*
 * Builds a report dialog over the activity log: the constructor lays out a search field above a
 * read-only five-column table and loads all entries from Log::by_day once. Each search rebuilds
 * the table from that loaded copy, not from the database, and each row's destination and action
 * columns are derived from the entry's message. A double-click on a destination opens its folder
 * through the desktop, or through a hook that tests set for every window in the process.
 */
#include "logs/ReportWindow.h"

#include "ui/ElidedTextDelegate.h"
#include "ui/RunCommand.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString window_title = QStringLiteral("Ultimate File Movement Report");
const QString not_applicable = QStringLiteral("N/A");
const int destination_column = 3;

std::function<void(const QUrl &)> open_url_hook;

}  // namespace

ReportWindow::ReportWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(window_title);
    setGeometry(100, 100, 1200, 700);

    auto *layout = new QVBoxLayout(this);
    searchField = new QLineEdit;
    searchField->setPlaceholderText(QStringLiteral("Search by file name or destination..."));
    layout->addWidget(searchField);

    reportTable = new QTableWidget(0, 5);
    reportTable->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("File Name"),
                                            QStringLiteral("File Size"), QStringLiteral("Destination Path"),
                                            QStringLiteral("Action Type")});
    reportTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    reportTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ElidedTextDelegate::install(reportTable);
    layout->addWidget(reportTable);

    connect(searchField, &QLineEdit::textChanged, this, &ReportWindow::filterReportData);
    connect(reportTable, &QTableWidget::cellDoubleClicked, this, &ReportWindow::openFileLocation);

    loadReportData();
}

void ReportWindow::loadReportData()
{
    // Cleared first, so a failed read shows an empty table instead of rows from an earlier load.
    fullReportData.clear();
    run_command(parentWidget(), window_title, QStringLiteral("Cannot read the activity log: %1"),
                [this] { fullReportData = Log::by_day(); });
    populateReportTable(fullReportData);
}

void ReportWindow::populateReportTable(const QVector<Log::DayEntry> &rows)
{
    // The table is emptied and refilled each time, so it shows exactly the rows passed in.
    reportTable->setRowCount(0);
    for (const Log::DayEntry &row : rows) {
        const int index = reportTable->rowCount();
        reportTable->insertRow(index);
        const QString cells[] = {row.day, row.title, formatFileSize(row.file_size), destinationOf(row.message),
                                 actionOf(row.message)};
        for (int column = 0; column < 5; ++column)
            reportTable->setItem(index, column, new QTableWidgetItem(cells[column]));
    }
}

void ReportWindow::filterReportData(const QString &text)
{
    // Lowercasing both sides makes the search ignore case; every string contains the empty text,
    // so clearing the field brings back all rows.
    const QString wanted = text.toLower();
    QVector<Log::DayEntry> kept;
    for (const Log::DayEntry &row : fullReportData) {
        if (row.title.toLower().contains(wanted) || row.message.toLower().contains(wanted))
            kept.append(row);
    }
    populateReportTable(kept);
}

void ReportWindow::openFileLocation(int row, int column)
{
    if (column != destination_column)
        return;
    const QTableWidgetItem *item = reportTable->item(row, column);
    // Rows that report no move show N/A and open nothing.
    if (!item || item->text().contains(not_applicable))
        return;
    // The folder is the path without its last component; a text without any folder names none.
    const QString path = QDir::fromNativeSeparators(item->text());
    if (!path.contains(QLatin1Char('/')))
        return;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).path());
    if (open_url_hook)
        open_url_hook(url);
    else
        QDesktopServices::openUrl(url);
}

QString ReportWindow::formatFileSize(double size)
{
    static const char *const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    int unit = 0;
    // Divides by 1024 until the size is below 1024 or the unit is YB, the last one: 1536 gives
    // 1.50 KB and 1048576 gives 1.00 MB.
    while (size >= 1024 && unit < 8) {
        size /= 1024;
        ++unit;
    }
    return QString::number(size, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ReportWindow::destinationOf(const QString &message)
{
    // The test is case-sensitive: a message that has Moved but not moved counts as Other, with
    // N/A.
    if (!message.contains(QLatin1String("moved")))
        return not_applicable;
    const QString separator = QStringLiteral(" to ");
    const int last = message.lastIndexOf(separator);
    // Taking the last " to " keeps a file name that itself contains " to " out of the destination.
    return last < 0 ? message : message.mid(last + separator.size());
}

QString ReportWindow::actionOf(const QString &message)
{
    return message.contains(QLatin1String("moved")) ? QStringLiteral("Move") : QStringLiteral("Other");
}

void ReportWindow::setOpenUrlHook(std::function<void(const QUrl &)> hook)
{
    // The hook is one variable for the whole process, so setting it affects every open window; an
    // empty function gives the desktop back the job.
    open_url_hook = std::move(hook);
}
