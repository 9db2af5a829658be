#include "sorting/PreviewWindow.h"

#include "core/Error.h"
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

PreviewWindow::PreviewWindow(const QString &desktop_path, QWidget *parent)
    : QDialog(parent)
    , desktop_path(desktop_path)
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Preview Rules"));
    // Fits a small screen; Qt centres it over the main window when it opens.
    resize(ScreenFit::fitting(QSize(1100, 600), parent));
    setMinimumSize(600, 360);

    auto *layout = new QVBoxLayout(this);
    status = new QLabel;
    layout->addWidget(status);

    rows = new QStandardItemModel(0, 4, this);
    rows->setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Rule (File Type)"),
                                     QStringLiteral("Target Path"), QStringLiteral("Stays Because")});
    table = new QTableView;
    table->setModel(rows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 220);
    table->setColumnWidth(1, 140);
    table->setColumnWidth(2, 380);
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

    refresh();
}

PreviewWindow::~PreviewWindow()
{
    stop_reading();
}

void PreviewWindow::refresh()
{
    stop_reading();
    rows->removeRows(0, rows->rowCount());
    moving = 0;
    status->setText(QStringLiteral("Reading %1 ...").arg(desktop_path));

    // The rows reach the window through its event loop; once it is gone, they go nowhere, and
    // those of a reading that a refresh stopped are dropped.
    QPointer<PreviewWindow> window(this);
    const int reading = ++generation;
    reader = QThread::create([this, window, reading] {
        QString failure;
        try {
            failure = RulePreview::read(
                QStringList{desktop_path}, cancelled, [window, reading](const QVector<RulePreview::Row> &batch) {
                    QMetaObject::invokeMethod(
                        window, [window, batch, reading] { window->add_rows(reading, batch); }, Qt::QueuedConnection);
                });
        } catch (const Error &error) {
            failure = error.text();
        }
        QMetaObject::invokeMethod(
            window, [window, failure, reading] { window->finished_reading(reading, failure); }, Qt::QueuedConnection);
    });
    reader->start();
}

void PreviewWindow::stop_reading()
{
    if (!reader)
        return;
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
        for (const QString &text : {row.name, row.rule, row.target, row.reason}) {
            auto *item = new QStandardItem(text);
            item->setToolTip(text);
            items.append(item);
        }
        rows->appendRow(items);
        moving += !row.target.isEmpty();
    }
    status->setText(QStringLiteral("Reading %1 ... %2 entries so far").arg(desktop_path).arg(rows->rowCount()));
}

void PreviewWindow::finished_reading(int reading, const QString &failure)
{
    if (reading != generation)
        return;
    reader->wait();
    delete reader;
    reader = nullptr;
    if (!failure.isEmpty()) {
        status->setText(failure);
        return;
    }
    status->setText(QStringLiteral("%1: %2 entries; %3 would be moved, %4 stay.")
                        .arg(desktop_path)
                        .arg(rows->rowCount())
                        .arg(moving)
                        .arg(rows->rowCount() - moving));
}
