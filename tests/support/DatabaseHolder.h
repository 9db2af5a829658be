#pragma once

#include <QProcess>
#include <QString>

// Another program, the sqlite3 shell, holding the program database locked with an exclusive
// transaction from its start until release() or its end, as a user's database tool may.
class DatabaseHolder
{
public:
    // Whether the lock is held: the shell has begun the transaction and written to the log.
    bool hold(const QString &database)
    {
        shell.start(QStringLiteral("sqlite3"), {database});
        if (!shell.waitForStarted())
            return false;
        shell.write(
            "BEGIN EXCLUSIVE; INSERT INTO log (timestamp, title, message, file_size) VALUES ('x', 'x', 'x', 0);\n"
            "SELECT 'held';\n");
        return shell.waitForReadyRead(5000);
    }

    // Rolls back and ends the shell; whether it ended.
    bool release()
    {
        shell.write("ROLLBACK;\n.quit\n");
        return shell.waitForFinished(5000);
    }

    ~DatabaseHolder()
    {
        if (shell.state() != QProcess::NotRunning) {
            shell.kill();
            shell.waitForFinished(5000);
        }
    }

private:
    QProcess shell;
};
