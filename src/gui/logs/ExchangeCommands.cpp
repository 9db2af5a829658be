#include "logs/ExchangeCommands.h"

#include "logs/ExchangeWriter.h"
#include "logs/ImportThread.h"
#include "store/AtomicFile.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <functional>

namespace {

const QString start_folder = QStringLiteral(".");
const QString json_filter = QStringLiteral("JSON Files (*.json)");

bool save(QWidget *parent, const QString &title, const QString &path, const QByteArray &content)
{
    const Result<> written = AtomicFile::write(path, content);
    if (written.ok())
        return true;
    MessageBox::critical(parent, title, QStringLiteral("Cannot write %1: %2").arg(path, written.error().text()));
    return false;
}

void export_records(QWidget *parent, const QString &title, const std::function<QByteArray()> &records,
                    const QString &success)
{
    QString path = FileDialog::getSaveFileName(parent, title, start_folder, json_filter);
    if (path.isEmpty())
        return;
    // Import lists only *.json files. The dialog asked about replacing the name as typed, so a
    // file that has the name with ".json" is replaced only when the user says so.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".json");
        if (QFileInfo::exists(path)
            && MessageBox::question(
                   parent, title,
                   QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return;
    }
    QByteArray content;
    if (!run_command(parent, title, QStringLiteral("Cannot read the program database: %1"),
                     [&] { content = records(); }))
        return;
    if (save(parent, title, path, content))
        MessageBox::information(parent, title, success);
}

const QString import_progress_name = QStringLiteral("import_progress");

// Steps of the progress bar; the file's bytes are counted in 64 bits, the bar's value in 32.
constexpr int progress_steps = 1000;

// Reads, checks and stores the file on a thread of its own, all records or none, while the window
// goes on and a progress dialog shows the bytes read. Cancel stores nothing and shows nothing
// more; a failure is shown in a critical box with the command's title; once the records are
// stored, `stored` runs. One import at a time: the command asked again shows the running one.
// Both the thread and the dialog are children of the window, so that a quit, which ends the
// window, cancels the import and waits for its rollback.
void import_records(QWidget *window, const QString &title, ImportThread::Kind kind, const std::function<void()> &stored)
{
    if (auto *running = window->findChild<QProgressDialog *>(import_progress_name)) {
        running->show();
        running->raise();
        running->activateWindow();
        return;
    }
    const QString path = FileDialog::getOpenFileName(window, title, start_folder, json_filter);
    if (path.isEmpty())
        return;
    auto *thread = new ImportThread(kind, path, window);
    auto *progress = new QProgressDialog(QStringLiteral("Importing %1").arg(QFileInfo(path).fileName()),
                                         QStringLiteral("Cancel"), 0, progress_steps, window);
    progress->setObjectName(import_progress_name);
    progress->setWindowTitle(title);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(500);  // a small file is done before the dialog would show
    progress->setValue(0);              // counts the half second from now
    QObject::connect(progress, &QProgressDialog::canceled, thread, &ImportThread::cancel);
    QObject::connect(thread, &ImportThread::progressed, progress, [progress](qint64 bytes_read, qint64 file_size) {
        if (file_size > 0)
            progress->setValue(int(qMin(bytes_read, file_size) * progress_steps / file_size));
    });
    QObject::connect(thread, &QThread::finished, window, [window, title, thread, progress, stored] {
        // Copied first: a box's event loop may free the thread.
        const ImportThread::Outcome outcome = thread->outcome;
        const QString failure = thread->failure;
        delete progress;
        thread->deleteLater();
        switch (outcome) {
        case ImportThread::Outcome::Stored: stored(); break;
        case ImportThread::Outcome::Failed: MessageBox::critical(window, title, failure); break;
        case ImportThread::Outcome::Cancelled: break;
        }
    });
    thread->start();
}

}  // namespace

namespace ExchangeCommands {

void export_rules(QWidget *window)
{
    export_records(
        window, QStringLiteral("Export Rules"), [] { return ExchangeWriter::rules(SortingRule::all()); },
        QStringLiteral("Rules exported successfully."));
}

void export_logs(QWidget *window)
{
    export_records(
        window, QStringLiteral("Export Logs"), [] { return ExchangeWriter::logs(Log::all()); },
        QStringLiteral("Logs exported successfully."));
}

void import_rules(QWidget *window, const std::function<void()> &rules_changed)
{
    import_records(window, QStringLiteral("Import Rules"), ImportThread::Kind::Rules, [window, rules_changed] {
        rules_changed();
        MessageBox::information(window, QStringLiteral("Import Rules"), QStringLiteral("Rules imported successfully."));
    });
}

void import_logs(QWidget *window, const std::function<void()> &logs_changed)
{
    import_records(window, QStringLiteral("Import Logs"), ImportThread::Kind::Logs, [window, logs_changed] {
        logs_changed();
        MessageBox::information(window, QStringLiteral("Import Logs"), QStringLiteral("Logs imported successfully."));
    });
}

}  // namespace ExchangeCommands
