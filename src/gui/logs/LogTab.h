#pragma once

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

class LogTableModel;
class QTabWidget;

// The Log tab: the activity log, newest first. The log is read when the tab is first shown, so
// that a long log costs nothing at start and a pass sorted while the tab was never shown makes it
// read nothing; notifications of a burst share one refresh.
class LogTab : public QTableView
{
    Q_OBJECT

public:
    explicit LogTab(QWidget *parent = nullptr);

    // Adds the tab "Log" to `tabs`.
    void add_to(QTabWidget *tabs);

    // Reads the log again; a log that cannot be read leaves the tab as it was.
    void populate_logs();
    // The activity log changed: a refresh is armed, at most one every refresh interval, so that
    // a sorting pass spends its time sorting.
    void request_refresh();
    // A notification has armed a refresh that has not run yet.
    bool refresh_pending() const { return refresh_timer.isActive(); }

private:
    void refresh();
    bool is_current() const;

    LogTableModel *log_model = nullptr;
    QTabWidget *tabs = nullptr;
    bool log_read = false;
    QTimer refresh_timer;
    QElapsedTimer since_refresh;
};
