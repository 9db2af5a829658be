#pragma once

#include "sorting/RulePreview.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QThread;

// Lists what a sort pass would do now with every entry lying directly in the watch folders: the
// matching rule and the path each file would get, or why it stays; with several folders, also the
// folder each entry lies in. The rows are read on a thread
// of their own and shown as they come; nothing is moved and nothing is logged. Refresh reads
// them again; Run Rules Now starts the pass itself.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    // The current watch folder first, then the further ones, in the order a pass takes them.
    explicit PreviewWindow(const QStringList &watch_folders, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void refresh();
    bool is_reading() const { return reader != nullptr; }

    const QStringList watch_folders;
    const QString named;  // the folders as the status names them
    QStandardItemModel *rows = nullptr;
    QTableView *table = nullptr;
    QLabel *status = nullptr;
    QPushButton *refresh_button = nullptr;
    QPushButton *run_button = nullptr;

signals:
    void run_rules_now();

private:
    bool several_folders() const { return watch_folders.size() > 1; }
    void stop_reading();
    void add_rows(int reading, const QVector<RulePreview::Row> &batch);
    void finished_reading(int reading, const QString &failure);

    QThread *reader = nullptr;
    std::atomic<bool> cancelled{false};
    int generation = 0;  // of the reading in progress or shown
    int moving = 0;
};
