#include "logs/LogTab.h"

#include "core/DiagnosticLog.h"
#include "logs/LogTableModel.h"
#include "store/DatabaseError.h"
#include "ui/ElidedTextDelegate.h"

#include <QHeaderView>
#include <QTabWidget>
#include <algorithm>

namespace {
// Notifications refresh the tab at most this often: a sorting pass writes thousands of entries a
// second, and a refresh for each would take the time the pass needs.
const int refresh_interval_ms = 250;
}  // namespace

LogTab::LogTab(QWidget *parent)
    : QTableView(parent)
    , log_model(new LogTableModel(this))
{
    setObjectName(QStringLiteral("log_tab"));
    setModel(log_model);
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    ElidedTextDelegate::install(this);
    setAccessibleName(QStringLiteral("Log"));
    connect(log_model, &LogTableModel::reload_needed, this, &LogTab::populate_logs);
    refresh_timer.setSingleShot(true);
    connect(&refresh_timer, &QTimer::timeout, this, &LogTab::refresh);
}

void LogTab::add_to(QTabWidget *tabs)
{
    this->tabs = tabs;
    tabs->addTab(this, QStringLiteral("Log"));
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (!log_read && is_current())
            populate_logs();
    });
}

bool LogTab::is_current() const
{
    return tabs && tabs->currentWidget() == this;
}

// The first notification of a burst arms the refresh; those that come before it runs share it.
void LogTab::request_refresh()
{
    if (refresh_timer.isActive())
        return;
    const qint64 since = since_refresh.isValid() ? since_refresh.elapsed() : refresh_interval_ms;
    refresh_timer.start(int(std::max<qint64>(0, refresh_interval_ms - since)));
}

// A log that cannot be read (locked past the wait, unreadable) leaves the tab as it was; the
// next notification tries again.
void LogTab::populate_logs()
{
    try {
        log_model->reload();
        log_read = true;
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
}

void LogTab::refresh()
{
    since_refresh.start();
    if (!log_read) {
        if (is_current())
            populate_logs();  // the first read failed: this one tries again
        return;
    }
    try {
        log_model->refresh();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
}
