/*
 * Builds the preview dialog: a status label, a read-only table model, and Refresh and Run Rules
 * Now buttons. refresh starts a QThread that calls RulePreview::read with the watch folders and a
 * cancel flag. Each batch it produces, and its final result, are posted back to the GUI thread as
 * queued calls to add_rows and finished_reading. A generation number ties those calls to the
 * reading that made them. stop_reading, used by refresh and by the destructor, cancels and joins
 * the thread before freeing it.
 */
#include "sorting/PreviewWindow.h"

#include "core/Error.h"
#include "core/FilePath.h"
#include "sorting/WatchedFolders.h"
#include "ui/ElidedTextDelegate.h"
#include "ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

PreviewWindow::PreviewWindow(const QStringList &watch_folders, QWidget *parent)
    : QDialog(parent)
    , watch_folders(watch_folders)
    , named(WatchedFolders::named(watch_folders))
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Preview Rules"));
    // Fits a small screen; Qt centres it over the main window when it opens.
    resize(ScreenFit::fitting(QSize(1100, 600), parent));
    setMinimumSize(600, 360);

    auto *layout = new QVBoxLayout(this);
    status = new QLabel;
    layout->addWidget(status);

    // The folder of each entry is worth a column only where there is more than one.
    QStringList headers = {QStringLiteral("File Name"), QStringLiteral("Rule (File Type)"),
                           QStringLiteral("Target Path"), QStringLiteral("Stays Because")};
    if (several_folders())
        headers.prepend(QStringLiteral("Folder"));
    rows = new QStandardItemModel(0, headers.size(), this);
    rows->setHorizontalHeaderLabels(headers);
    table = new QTableView;
    table->setModel(rows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    // With several folders the Folder column is prepended, which shifts every other column by one.
    // Example: with two folders, first is 1, so File Name (column 1) gets 220, Rule gets 140 and
    // Target gets 380, while Stays Because stretches as the last section.
    const int first = several_folders() ? 1 : 0;
    if (several_folders())
        table->setColumnWidth(0, 180);
    table->setColumnWidth(first, 220);
    table->setColumnWidth(first + 1, 140);
    table->setColumnWidth(first + 2, 380);
    // A long name or target is cut in the middle, so its end, the file's own name, stays in view.
    ElidedTextDelegate::install(table);
    table->setAccessibleName(QStringLiteral("Preview"));
    layout->addWidget(table);

    auto *buttons = new QHBoxLayout;
    refresh_button = new QPushButton(QStringLiteral("Refresh"));
    run_button = new QPushButton(QStringLiteral("Run Rules Now"));
    buttons->addStretch();
    buttons->addWidget(refresh_button);
    buttons->addWidget(run_button);
    layout->addLayout(buttons);

    connect(refresh_button, &QPushButton::clicked, this, &PreviewWindow::refresh);
    connect(run_button, &QPushButton::clicked, this, &PreviewWindow::run_rules_now);

    // The first reading starts in the constructor, before the window is shown.
    refresh();
}

PreviewWindow::~PreviewWindow()
{
    // The thread's lambda uses this for watch_folders and cancelled, so it must be joined before
    // those members are destroyed.
    stop_reading();
}

void PreviewWindow::refresh()
{
    // The old thread is joined first, so none of its batches can land after the rows are cleared
    // and moving is reset.
    stop_reading();
    rows->removeRows(0, rows->rowCount());
    moving = 0;
    status->setText(QStringLiteral("Reading %1 ...").arg(named));

    // The rows reach the window through its event loop; once it is gone, they go nowhere, and
    // those of a reading that a refresh stopped are dropped.
    QPointer<PreviewWindow> window(this);
    // Example: the constructor's reading is 1; pressing Refresh makes it 2, and batches still
    // queued with tag 1 fail the check in add_rows and are dropped.
    const int reading = ++generation;
    reader = QThread::create([this, window, reading] {
        QString failure;
        try {
            failure =
                RulePreview::read(watch_folders, cancelled, [window, reading](const QVector<RulePreview::Row> &batch) {
                    QMetaObject::invokeMethod(
                        window, [window, batch, reading] { window->add_rows(reading, batch); }, Qt::QueuedConnection);
                });
        } catch (const Error &error) {
            // A thrown Error ends up in failure, so it is reported the same way as a failure that
            // read returns.
            failure = error.text();
        }
        // Posted from the reader thread after its last batch, so in the queue it follows every
        // add_rows call of this reading.
        QMetaObject::invokeMethod(
            window, [window, failure, reading] { window->finished_reading(reading, failure); }, Qt::QueuedConnection);
    });
    reader->start();
}

void PreviewWindow::stop_reading()
{
    if (!reader)
        return;
    // The flag is atomic because read checks it on the reader thread. It is reset after the join,
    // so the next reading starts uncancelled.
    cancelled = true;
    reader->wait();
    delete reader;
    reader = nullptr;
    cancelled = false;
}

void PreviewWindow::add_rows(int reading, const QVector<RulePreview::Row> &batch)
{
    if (reading != generation)
        return;
    for (const RulePreview::Row &row : batch) {
        QList<QStandardItem *> items;
        QStringList texts = {row.name, row.rule, row.target, row.reason};
        if (several_folders())
            texts.prepend(FilePath::shown(row.folder));
        for (const QString &text : std::as_const(texts)) {
            auto *item = new QStandardItem(text);
            item->setToolTip(text);
            items.append(item);
        }
        rows->appendRow(items);
        // A non-empty target means a pass would move the file; an empty target means it stays.
        moving += !row.target.isEmpty();
    }
    status->setText(QStringLiteral("Reading %1 ... %2 entries so far").arg(named).arg(rows->rowCount()));
}

void PreviewWindow::finished_reading(int reading, const QString &failure)
{
    if (reading != generation)
        return;
    // The thread may still be finishing after it posted this call, so it is joined before being
    // freed.
    reader->wait();
    delete reader;
    reader = nullptr;
    // A failure replaces the counts in the status; the rows read before it stay in the table.
    if (!failure.isEmpty()) {
        status->setText(failure);
        return;
    }
    // Example: with 10 rows and moving at 4, the status reads "…: 10 entries; 4 would be moved, 6
    // stay."
    status->setText(QStringLiteral("%1: %2 entries; %3 would be moved, %4 stay.")
                        .arg(named)
                        .arg(rows->rowCount())
                        .arg(moving)
                        .arg(rows->rowCount() - moving));
}
