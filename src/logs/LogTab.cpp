// The Log tab of the main window: the activity log, newest first.
#include "app/MainForm.h"

#include "app/DiagnosticLog.h"
#include "store/DatabaseError.h"
#include "store/Log.h"
#include "ui/ElidedTextDelegate.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

void MainForm::setupLogsTab()
{
    log_tab->setRowCount(0);
    log_tab->setColumnCount(3);
    log_tab->setHorizontalHeaderLabels(
        {QStringLiteral("Timestamp"), QStringLiteral("Title"), QStringLiteral("Message")});
    QHeaderView *header = log_tab->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    ElidedTextDelegate::install(log_tab);
    tab_widget->addTab(log_tab, QStringLiteral("Log"));
    tab_widget->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
    // Text typed into a cell is only shown; the next refresh must rebuild the table.
    connect(log_tab, &QTableWidget::itemChanged, this, [this] {
        if (!log_tab_filling)
            log_tab_edited = true;
    });
}

void MainForm::request_logs_reload()
{
    if (logs_reload_pending)
        return;
    logs_reload_pending = true;
    // Queued behind the notifications already waiting, so a whole burst shares this refresh.
    QTimer::singleShot(0, this, [this] {
        logs_reload_pending = false;
        populate_logs();
    });
}

// A log that cannot be read (locked past the wait, unreadable) leaves the table as it was; the
// next notification tries again.
void MainForm::populate_logs()
{
    try {
        refresh_logs();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
}

void MainForm::refresh_logs()
{
    if (log_tab_edited || log_tab_rows == 0) {
        reload_all_logs();
        return;
    }
    // Entries written since the last refresh go on top when they are all at least as new as the
    // newest row shown (the normal case while sorting); anything else (an import of older
    // entries, entries removed by another program) rebuilds the whole table.
    const bool rows_shown_intact =
        Log::count_up_to(log_tab_max_id) == log_tab_rows && Log::text_of(log_tab_max_id) == log_tab_max_text;
    const QVector<Log> fresh = Log::newer_than(log_tab_max_id);
    const bool in_order = fresh.isEmpty() || fresh.last().timestamp_text >= log_tab_newest;
    if (!rows_shown_intact || !in_order) {
        reload_all_logs();
        return;
    }
    if (fresh.isEmpty())
        return;
    log_tab->model()->insertRows(0, fresh.size());
    fill_log_rows(0, fresh);
    log_tab_rows += fresh.size();
}

void MainForm::reload_all_logs()
{
    const QVector<Log> entries = Log::newest_first();
    log_tab->setRowCount(0);
    log_tab->setRowCount(entries.size());
    log_tab_rows = entries.size();
    log_tab_max_id = 0;
    log_tab_max_text.clear();
    log_tab_newest.clear();
    fill_log_rows(0, entries);
    log_tab_edited = false;
}

void MainForm::fill_log_rows(int first_row, const QVector<Log> &entries)
{
    // The items are placed with the model's signals held back and the view told once at the end,
    // so a large log is not laid out and repainted cell by cell.
    QAbstractItemModel *model = log_tab->model();
    model->blockSignals(true);
    for (int i = 0; i < entries.size(); ++i) {
        const Log &entry = entries.at(i);
        log_tab->setItem(first_row + i, 0, new QTableWidgetItem(entry.display_time()));
        log_tab->setItem(first_row + i, 1, new QTableWidgetItem(entry.title));
        log_tab->setItem(first_row + i, 2, new QTableWidgetItem(entry.message));
        if (entry.id > log_tab_max_id) {
            log_tab_max_id = entry.id;
            log_tab_max_text = entry.timestamp_text + entry.title + entry.message;
        }
    }
    if (!entries.isEmpty() && entries.first().timestamp_text > log_tab_newest)
        log_tab_newest = entries.first().timestamp_text;
    model->blockSignals(false);
    if (!entries.isEmpty()) {
        log_tab_filling = true;
        emit model->dataChanged(model->index(first_row, 0), model->index(first_row + entries.size() - 1, 2));
        log_tab_filling = false;
    }
}
