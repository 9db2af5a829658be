// The Log tab of the main window: the activity log, newest first.
#include "mainwindow/MainForm.h"
#include "mainwindow/MoveNotifier.h"

#include "core/DiagnosticLog.h"
#include "logs/LogTableModel.h"
#include "store/DatabaseError.h"
#include "ui/ElidedTextDelegate.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace {
// Notifications refresh the tab at most this often: a sorting pass writes thousands of entries a
// second, and a refresh for each would take the time the pass needs.
const int refresh_interval_ms = 250;
}  // namespace

void MainForm::setupLogsTab()
{
    log_model = new LogTableModel(this);
    log_tab->setModel(log_model);
    QHeaderView *header = log_tab->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    ElidedTextDelegate::install(log_tab);
    log_tab->setAccessibleName(QStringLiteral("Log"));
    tab_widget->addTab(log_tab, QStringLiteral("Log"));
    tab_widget->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
    connect(log_model, &LogTableModel::reload_needed, this, &MainForm::populate_logs);
    connect(tab_widget, &QTabWidget::currentChanged, this, [this] {
        if (!log_read && tab_widget->currentWidget() == log_tab)
            populate_logs();
    });
    log_refresh_timer.setSingleShot(true);
    connect(&log_refresh_timer, &QTimer::timeout, this, &MainForm::refresh_logs);
}

// The first notification of a burst arms the refresh; those that come before it runs share it.
void MainForm::request_logs_refresh()
{
    if (log_refresh_timer.isActive())
        return;
    const qint64 since = since_log_refresh.isValid() ? since_log_refresh.elapsed() : refresh_interval_ms;
    log_refresh_timer.start(int(std::max<qint64>(0, refresh_interval_ms - since)));
}

// A log that cannot be read (locked past the wait, unreadable) leaves the tab as it was; the
// next notification tries again.
void MainForm::populate_logs()
{
    try {
        log_model->reload();
        log_read = true;
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
}

void MainForm::refresh_logs()
{
    since_log_refresh.start();
    move_notifier->activity();
    if (!log_read) {
        if (tab_widget->currentWidget() == log_tab)
            populate_logs();  // the first read failed: this one tries again
        return;
    }
    try {
        log_model->refresh();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
}
