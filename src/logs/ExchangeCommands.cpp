// The File menu's exchange commands of MainForm: rules and the activity log to and from JSON.
#include "app/MainForm.h"

#include "logs/ExchangeReader.h"
#include "logs/ExchangeWriter.h"
#include "store/AtomicFile.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QFile>
#include <functional>
#include <optional>

namespace {

const QString start_folder = QStringLiteral(".");
const QString json_filter = QStringLiteral("JSON Files (*.json)");

// Writes through AtomicFile and shows its error text under the command's title; returns false
// after that message, so the caller skips its success message.
bool save(QWidget *parent, const QString &title, const QString &path, const QByteArray &content)
{
    QString error;
    if (AtomicFile::write(path, content, &error))
        return true;
    MessageBox::critical(parent, title, QStringLiteral("Cannot write %1: %2").arg(path, error));
    return false;
}

// Returns the whole file or, after a message, nothing: a failed open and a read error both end in
// the same message with QFile's error text.
std::optional<QByteArray> load(QWidget *parent, const QString &title, const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return content;
    }
    MessageBox::critical(parent, title, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return std::nullopt;
}

void export_records(QWidget *parent, const QString &title, const std::function<QByteArray()> &records,
                    const QString &success)
{
    // An empty path means the dialog was cancelled, so nothing is read or written.
    const QString path = FileDialog::getSaveFileName(parent, title, start_folder, json_filter);
    if (path.isEmpty())
        return;
    QByteArray content;
    // The records are gathered before the file is touched, so a database failure leaves any
    // existing file at path as it was.
    if (!run_command(parent, title, QStringLiteral("Cannot read the program database: %1"),
                     [&] { content = records(); }))
        return;
    if (save(parent, title, path, content))
        MessageBox::information(parent, title, success);
}

// Reads and checks the whole file, then stores every record in one transaction: a bad file or
// a failed insert stores nothing. Returns whether the records were stored.
template <typename Record>
bool import_records(QWidget *parent, const QString &title, QVector<Record> (*read)(const QByteArray &),
                    const std::function<void(const Record &)> &create)
{
    const QString path = FileDialog::getOpenFileName(parent, title, start_folder, json_filter);
    if (path.isEmpty())
        return false;
    const std::optional<QByteArray> content = load(parent, title, path);
    if (!content)
        return false;
    QVector<Record> records;
    if (!run_command(parent, title, [&] { records = read(*content); }))
        return false;
    return run_command(parent, title, QStringLiteral("Nothing was imported; the program database failed: %1"), [&] {
        Transaction transaction(Database::connection());
        for (const Record &record : records)
            create(record);
        transaction.commit();
    });
}

}  // namespace

void MainForm::export_rules()
{
    // All rules are read only after a file name was chosen, inside export_records' database guard.
    export_records(
        this, QStringLiteral("Export Rules"), [] { return ExchangeWriter::rules(SortingRule::all()); },
        QStringLiteral("Rules exported successfully."));
}

void MainForm::export_logs()
{
    export_records(
        this, QStringLiteral("Export Logs"), [] { return ExchangeWriter::logs(Log::all()); },
        QStringLiteral("Logs exported successfully."));
}

void MainForm::import_rules()
{
    const QString title = QStringLiteral("Import Rules");
    const auto create = [](const SortingRule &rule) {
        // Only the rule's fields are passed on, not the id the record came with, so each imported
        // rule is created anew.
        SortingRule::create(rule.keyword, rule.file_type, rule.destination, rule.priority, rule.enabled);
    };
    if (!import_records<SortingRule>(this, title, &ExchangeReader::rules, create))
        return;
    // The rules table is refreshed only after a successful import; a failed one leaves the shown
    // rules as they were.
    populate_rules();
    MessageBox::information(this, title, QStringLiteral("Rules imported successfully."));
}

void MainForm::import_logs()
{
    const QString title = QStringLiteral("Import Logs");
    // The file size given is 0, as ExchangeReader reads none from the file; the timestamp comes
    // from the date-time the reader checked.
    const auto create = [](const Log &entry) { Log::create(entry.title, entry.message, 0, *entry.timestamp()); };
    if (!import_records<Log>(this, title, &ExchangeReader::logs, create))
        return;
    // As with rules, the log table is rebuilt only when the transaction committed.
    populate_logs();
    MessageBox::information(this, title, QStringLiteral("Logs imported successfully."));
}
