#pragma once

#include <QString>
#include <QThread>
#include <atomic>

// One import of a rule or log exchange file on a thread of its own: the file is read a piece at a
// time, every element checked and gathered, and the records are stored together at the end, all
// or none, by the thread's own connection to the program database. progressed() tells the bytes
// read; how it went is read from outcome and failure once the thread has finished.
class ImportThread : public QThread
{
    Q_OBJECT

public:
    enum class Kind { Rules, Logs };
    enum class Outcome { Stored, Cancelled, Failed };

    ImportThread(Kind kind, const QString &path, QObject *parent = nullptr);
    ~ImportThread() override;  // cancels the import and waits for its end: nothing is stored

    // From any thread: the import stops at its next piece, or before its commit, and stores
    // nothing. Records already committed stay (outcome says which).
    void cancel();

    const Kind kind;
    const QString path;
    Outcome outcome = Outcome::Failed;
    QString failure;  // the text for the user when outcome is Failed

signals:
    void progressed(qint64 bytes_read, qint64 file_size);

protected:
    void run() override;

private:
    Outcome import();

    std::atomic<bool> cancelled{false};
};
