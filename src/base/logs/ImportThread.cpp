/*
 * Runs one import on this thread: it opens the file, stages each element the reader accepts, and
 * stores the staged records only when the reading ran to its end without being stopped. A read,
 * format or database error is caught in run() and becomes the failure text, leaving outcome at
 * Failed.
 */
#include "logs/ImportThread.h"

#include "logs/ExchangeReader.h"
#include "store/DatabaseError.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/StagedInsert.h"

#include <QFile>

ImportThread::ImportThread(Kind kind, const QString &path, QObject *parent)
    : QThread(parent)
    , kind(kind)
    , path(path)
{ }

ImportThread::~ImportThread()
{
    // Cancelling before waiting makes a running import stop at its next piece or before its
    // commit, rather than being waited out to the end.
    cancel();
    wait();
}

void ImportThread::cancel()
{
    cancelled = true;
}

void ImportThread::run()
{
    try {
        outcome = import();
    } catch (const ExchangeReader::FormatError &error) {
        failure = error.text();
    } catch (const ExchangeReader::ReadError &error) {
        failure = error.text();
    } catch (const DatabaseError &error) {
        failure = QStringLiteral("Nothing was imported; the program database failed: %1").arg(error.text());
    }
}

ImportThread::Outcome ImportThread::import()
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeReader::ReadError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    const auto progress = [this, size](qint64 bytes_read) {
        emit progressed(bytes_read, size);
        // Returning false here makes the reader stop, so a cancel takes effect after the piece
        // being read.
        return !cancelled;
    };
    const auto go_on = [this] { return !cancelled; };
    bool read = false;
    bool stored = false;
    if (kind == Kind::Rules) {
        StagedInsert rules = SortingRule::create_many();
        read = ExchangeReader::rules(
            file, [&rules](const SortingRule &rule) { rules.add(rule.insert_values()); }, progress);
        // The && means a stopped read never reaches store; store is handed go_on so a cancel can
        // still stop it before the commit.
        stored = read && rules.store(go_on);
    } else {
        StagedInsert entries = Log::create_many();
        read = ExchangeReader::logs(
            file, [&entries](const Log &entry) { entries.add(entry.insert_values()); }, progress);
        stored = read && entries.store(go_on);
    }
    // A stopped read and a store that returned false both end as Cancelled.
    return stored ? Outcome::Stored : Outcome::Cancelled;
}
