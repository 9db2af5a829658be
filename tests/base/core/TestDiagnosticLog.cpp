/*
 * Checks the lines DiagnosticLog writes for Qt's own messages once it is configured. Standard
 * error is redirected into a temporary file while each message is sent. The captured bytes must
 * then form exactly one line with a millisecond timestamp, a level and the "Qt: " prefix.
 */
#include "core/DiagnosticLog.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// What the action writes to standard error.
QByteArray standard_error_of(const std::function<void()> &action)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray("<no temporary file>");
    // Output buffered before the redirect is flushed first, so it does not end up in the captured
    // file.
    std::fflush(stderr);
    // A duplicate of the real standard error is kept so it can be put back afterwards.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    action();
    // Flushing again before the restore makes the action's buffered output land in the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Writes through the shared descriptor moved the file's position, so it is rewound before the
    // whole content is read.
    file.seek(0);
    return file.readAll();
}

}  // namespace

class TestDiagnosticLog : public QObject
{
    Q_OBJECT

private slots:
    // The logger is configured once, before any row, so every message below goes through its
    // handler.
    void initTestCase() { DiagnosticLog::configure(); }

    // Qt's own messages are told apart from the program's by their prefix; only its critical
    // messages count as errors.
    void qtMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("level");
        // Debug, info and warning messages from Qt are all written at DEBUG; only critical reaches
        // ERROR.
        QTest::newRow("debug") << int(QtDebugMsg) << "DEBUG";
        QTest::newRow("info") << int(QtInfoMsg) << "DEBUG";
        QTest::newRow("warning") << int(QtWarningMsg) << "DEBUG";
        QTest::newRow("critical") << int(QtCriticalMsg) << "ERROR";
    }

    void qtMessages()
    {
        QFETCH(int, type);
        QFETCH(QString, level);
        const char *text = "QStandardPaths: wrong permissions on runtime directory /run/user/0";
        const QByteArray written = standard_error_of([type, text] {
            switch (QtMsgType(type)) {
            case QtDebugMsg: qDebug("%s", text); break;
            case QtInfoMsg: qInfo("%s", text); break;
            case QtWarningMsg: qWarning("%s", text); break;
            default: qCritical("%s", text); break;
            }
        });
        // The pattern requires a date, a time with a comma before three millisecond digits, the
        // level in brackets, the escaped message text and one newline at the end of the capture.
        const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[%1\\] Qt: %2\n$")
                .arg(level, QRegularExpression::escape(QString::fromLatin1(text))));
        QVERIFY2(line.match(QString::fromUtf8(written)).hasMatch(), written.constData());
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "TestDiagnosticLog.moc"
