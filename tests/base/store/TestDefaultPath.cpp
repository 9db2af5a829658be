/*
 * Checks loading and saving the default path file. A missing file is created holding the user's
 * Desktop folder, and reading trims surrounding white space without rewriting the file. Saving
 * writes the bare path with no line end, and a write cut short by a file size limit keeps the old
 * content and prints one error line.
 */
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "store/DefaultPath.h"

#include <QFile>
#include <QtTest>

namespace {
// Reads the file's raw bytes; if it can't be opened, readAll gives an empty array.
QByteArray saved_content()
{
    QFile file(Locations::default_path_file());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
}  // namespace

class TestDefaultPath : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    void missingFileIsWrittenWithTheDesktop()
    {
        // Removing the file first makes load_default_path find none, whatever earlier cases saved.
        QFile::remove(Locations::default_path_file());
        QCOMPARE(load_default_path(), Locations::user_profile() + QStringLiteral("/Desktop"));
        QCOMPARE(saved_content(), (Locations::user_profile() + QStringLiteral("/Desktop")).toLocal8Bit());
    }

    void readingTrimsWhiteSpace_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("path");
        QTest::newRow("line end") << QByteArray("/a/b\n") << "/a/b";
        QTest::newRow("blanks and tabs") << QByteArray(" \t/a b/c \r\n") << "/a b/c";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("exact") << QByteArray("C:/Users/me/Desktop") << "C:/Users/me/Desktop";
    }

    void readingTrimsWhiteSpace()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, path);
        TestEnvironment::write_file(Locations::default_path_file(), content);
        QCOMPARE(load_default_path(), path);
        // The file keeps its untrimmed content, since loading does not write it back.
        QCOMPARE(saved_content(), content);
    }

    void savingWritesTheBarePath()
    {
        save_default_path(QStringLiteral("/chosen/folder"));
        QCOMPARE(saved_content(), QByteArray("/chosen/folder"));
    }

    // A write that fails part-way keeps the previous content whole, and says why on standard output.
    void failedWriteKeepsThePreviousContent()
    {
        save_default_path(QStringLiteral("/previous"));
        QStringList printed;
        DiagnosticLog::set_print_observer([&printed](const QString &line) { printed << line; });
        // The 16-byte limit is shorter than the new path, so the write fails part-way through.
        TestEnvironment::with_file_size_limit(
            16, [] { save_default_path(QStringLiteral("/a/path/that/is/longer/than/sixteen/bytes")); });
        DiagnosticLog::set_print_observer({});
        QCOMPARE(saved_content(), QByteArray("/previous"));
        // Exactly one line is printed, carrying the system's error text for an oversized file.
        QCOMPARE(printed, QStringList{QStringLiteral("Error saving default path: File too large")});
    }
};

QTEST_GUILESS_MAIN(TestDefaultPath)

#include "TestDefaultPath.moc"
