/*
 * Builds the report window: a search field above a table backed by ReportModel. A ReportFilter
 * searches the entries up to the model's last id. The model loads once, in the constructor. Each
 * typed text starts a numbered search, and only the result whose number matches latest_search is
 * shown. When the model reports lost rows, the window recounts and repeats the current search. A
 * double-click on a Destination cell opens the folder holding that path through openUrl.
 */
#include "logs/ReportWindow.h"

#include "core/DiagnosticLog.h"
#include "logs/ReportCells.h"
#include "logs/ReportFilter.h"
#include "logs/ReportModel.h"
#include "store/DatabaseError.h"
#include "ui/ElidedTextDelegate.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString window_title = QStringLiteral("Ultimate File Movement Report");
const int destination_column = 3;

}  // namespace

ReportWindow::ReportWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(window_title);
    // Fits a small screen; Qt centres it over the main window when it opens.
    resize(ScreenFit::fitting(QSize(1200, 700), parent));
    setMinimumSize(600, 360);

    auto *layout = new QVBoxLayout(this);
    searchField = new QLineEdit;
    searchField->setPlaceholderText(QStringLiteral("Search by file name or destination..."));
    layout->addWidget(searchField);

    reportModel = new ReportModel(this);
    reportTable = new QTableView;
    reportTable->setModel(reportModel);
    reportTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    reportTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ElidedTextDelegate::install(reportTable);
    layout->addWidget(reportTable);

    connect(searchField, &QLineEdit::textChanged, this, &ReportWindow::filterReportData);
    connect(reportTable, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { openFileLocation(index.row(), index.column()); });

    // The load runs before the filter is made, so the filter gets the id that load took. If the
    // load fails, that id is still 0.
    loadReportData();
    connect(reportModel, &ReportModel::rows_lost, this, [this] {
        try {
            reportModel->recount();
        } catch (const DatabaseError &error) {
            DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
        }
        // recount does not touch a search's kept rows, so the search is run again to choose its
        // ids afresh.
        if (!searchField->text().isEmpty())
            filterReportData(searchField->text());
    });
    filter = new ReportFilter(reportModel->last_id(), this);
    connect(filter, &ReportFilter::found, this, [this](quint64 search, const QVector<qint64> &ids) {
        // A result from an older search, overtaken by later typing, is dropped.
        if (search == latest_search)
            populateReportTable(ids);
    });
    connect(filter, &ReportFilter::failed, this, [this](quint64 search, const QString &reason) {
        if (search == latest_search)
            DiagnosticLog::error(QStringLiteral("Cannot search the activity log: ") + reason);
    });
}

void ReportWindow::loadReportData()
{
    run_command(parentWidget(), window_title, QStringLiteral("Cannot read the activity log: %1"),
                [this] { reportModel->load(); });
}

void ReportWindow::populateReportTable(const QVector<qint64> &ids)
{
    reportModel->show_only(ids);
}

void ReportWindow::filterReportData(const QString &text)
{
    if (text.isEmpty()) {
        filter->cancel();
        // This marks every entry as shown, so results of earlier searches still in flight no
        // longer match.
        latest_search = 0;
        reportModel->show_all();
        return;
    }
    latest_search = filter->search(text);
}

void ReportWindow::openFileLocation(int row, int column)
{
    if (column != destination_column)
        return;
    const QString text = reportModel->index(row, column).data().toString();
    if (text.contains(ReportCells::not_applicable))
        return;
    // The folder is the path without its last component; a text without any folder names none.
    const QString path = QDir::fromNativeSeparators(text);
    // For example, "/data/sorted/a.txt" opens "/data/sorted", while a bare "a.txt" opens nothing.
    if (!path.contains(QLatin1Char('/')))
        return;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).path());
    openUrl(url);
}

// These static helpers pass straight to ReportCells, so the window applies the same rules as the
// report's cells.
QString ReportWindow::formatFileSize(double size)
{
    return ReportCells::size_text(size);
}

QString ReportWindow::destinationOf(const QString &message)
{
    return ReportCells::destination_of_text(message);
}

QString ReportWindow::actionOf(const QString &message)
{
    return ReportCells::action_of_text(message);
}
