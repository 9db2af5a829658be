/*
 * Drives AsyncDownloadThread against a DevHub that serves files from its downloads folder and can
 * be steered to drop Content-Length, return a status, cut, stall, repeat or split the body.
 * download() starts a thread, gathers its progress, completion and error signals into a Run, and
 * waits until the thread has finished. ends() then checks those signals, the archive and signature
 * files left on disk, and every progress figure. Each row starts from a reset hub, and each
 * download first deletes the files left by the one before.
 */
#include "DevHub.h"
#include "TestEnvironment.h"

#include "update/AsyncDownloadThread.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>

// The download thread against the development hub: the archive written piece by piece with its
// progress, the signature fetched beside it, and each way a download can end.
class TestAsyncDownloadThread : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    DevHub hub;
    QByteArray archive;

    // The archive and its signature file, found through signature_path, both sit under the
    // environment's root, so read() looks for them at fixed places.
    QString save_path() const { return QDir(environment.root()).filePath(QStringLiteral("update.zip")); }

    // What one download emitted, in order of arrival: cumulative byte counts with their totals,
    // completed paths, and error texts.
    struct Run
    {
        QList<QPair<qint64, qint64>> progress;
        QStringList completed;
        QStringList errors;
    };

    // Runs a download to its end, collecting what it emitted.
    Run download(const QString &name)
    {
        // Files from an earlier row are deleted first, or a row that expects no file would read
        // the previous row's file.
        QFile::remove(save_path());
        QFile::remove(AsyncDownloadThread::signature_path(save_path()));
        AsyncDownloadThread thread(hub.download_url(name), save_path());
        Run run;
        // The receiver lives in the main thread while the signals come from the download thread,
        // so these automatic connections are queued; run is captured by reference and outlives the
        // thread.
        connect(&thread, &AsyncDownloadThread::update_progress, this, [&run](qint64 current, qint64 total) {
            run.progress.append({current, total});
        });
        connect(&thread, &AsyncDownloadThread::download_complete, this,
                [&run](const QString &path) { run.completed << path; });
        connect(&thread, &AsyncDownloadThread::download_error, this,
                [&run](const QString &error) { run.errors << error; });
        thread.start();
        // On failure, QTRY_VERIFY_WITH_TIMEOUT returns from the function it sits in, which does
        // not compile in a function returning Run. The void lambda takes that return, so a
        // timed-out download records a failure and still falls through. The macro also runs the
        // event loop while it waits, which delivers the queued signals as they arrive.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 60000); }();
        // Signals queued between the last poll and the thread's end are delivered here; without
        // this the final report or the completion could be missed.
        QCoreApplication::processEvents();  // the last queued signals
        return run;
    }

    // Gives the file's bytes, or the marker "(none)" when the file cannot be opened, which is how
    // the data rows say that no file is left.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(hub.started());
        // The 1500 passed here is the figure that the stall row expects to see in its error text.
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 1500);
        // 40000 bytes from i*7 mod 251, so neighbouring bytes differ and a dropped or doubled
        // piece changes the length or content that ends compares.
        for (int i = 0; i < 40000; ++i)
            archive.append(char(i * 7 % 251));
        TestEnvironment::write_file(QDir(hub.downloads_folder()).filePath(QStringLiteral("update.zip")), archive);
        TestEnvironment::write_file(QDir(hub.downloads_folder()).filePath(QStringLiteral("update.zip.minisig")),
                                    "signature lines\n");
        // unsigned.zip has the same bytes but no .minisig file beside it, for the row whose
        // signature file must stay absent.
        TestEnvironment::write_file(QDir(hub.downloads_folder()).filePath(QStringLiteral("unsigned.zip")), archive);
    }

    // init runs before every test function and every data row, so steering set for one row never
    // reaches the next.
    void init() { hub.reset(); }

    void ends_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("steering");
        QTest::addColumn<QString>("error");         // empty: the download completes
        QTest::addColumn<QByteArray>("written");    // the archive file afterwards; "(none)" for none
        QTest::addColumn<QByteArray>("signature");  // the signature file afterwards
        QTest::addColumn<qint64>("total");          // in every progress report
        const QByteArray whole = archive;
        QTest::newRow("complete, with its signature")
            << "update.zip" << QJsonObject() << QString() << whole << QByteArray("signature lines\n") << qint64(40000);
        // With content_length false the server sends no length, and every progress report gives 0
        // as its total.
        QTest::newRow("without Content-Length the total is 0")
            << QStringLiteral("update.zip") << QJsonObject{{QStringLiteral("content_length"), false}} << QString()
            << whole << QByteArray("signature lines\n") << qint64(0);
        QTest::newRow("no signature on the server: none beside the archive")
            << "unsigned.zip" << QJsonObject() << QString() << whole << QByteArray("(none)") << qint64(40000);
        // A 404 and a file the hub does not have give the same message, and both leave neither
        // file behind.
        QTest::newRow("404: nothing is created")
            << QStringLiteral("update.zip") << QJsonObject{{QStringLiteral("status"), 404}}
            << QStringLiteral("server replied: Not Found") << QByteArray("(none)") << QByteArray("(none)") << qint64(0);
        QTest::newRow("missing file: nothing is created")
            << "nothing.zip" << QJsonObject() << "server replied: Not Found" << QByteArray("(none)")
            << QByteArray("(none)") << qint64(0);
        // The download is cut after 20000 of 40000 bytes. The error only has to contain "closed",
        // since ends matches case-insensitively by substring, and the partial archive must be
        // deleted.
        QTest::newRow("cut halfway: the part is removed")
            << QStringLiteral("update.zip") << QJsonObject{{QStringLiteral("cut_after"), 20000}}
            << QStringLiteral("closed") << QByteArray("(none)") << QByteArray("(none)") << qint64(40000);
        QTest::newRow("stalled past the time-out: the part is removed")
            << QStringLiteral("update.zip") << QJsonObject{{QStringLiteral("stall_after"), 20000}}
            << QStringLiteral("No data arrived for 1500 ms.") << QByteArray("(none)") << QByteArray("(none)")
            << qint64(40000);
        // 13422 times 40000 bytes: just over 512 MiB.
        const QString too_large = QStringLiteral("The update archive is larger than 512 MiB.");
        // 13422 × 40000 = 536,880,000 bytes, which is 9088 over 512 MiB (536,870,912). With the
        // length announced, the download is refused before the file is made.
        QTest::newRow("over 512 MiB by its Content-Length: refused before a file is made")
            << QStringLiteral("update.zip") << QJsonObject{{QStringLiteral("repeat"), 13422}} << too_large
            << QByteArray("(none)") << QByteArray("(none)") << qint64(0);
        // Without a length, the limit is found while counting the 1 MiB pieces. The part is then
        // deleted, and the last check in ends holds every report to no more than 512 MiB.
        QTest::newRow("over 512 MiB without Content-Length: stopped at the limit, the part removed")
            << QStringLiteral("update.zip")
            << QJsonObject{{QStringLiteral("repeat"), 13422},
                           {QStringLiteral("content_length"), false},
                           {QStringLiteral("piece"), 1 << 20}}
            << too_large << QByteArray("(none)") << QByteArray("(none)") << qint64(0);
    }

    void ends()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, steering);
        QFETCH(QString, error);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, signature);
        QFETCH(qint64, total);
        // An empty object leaves the hub as init reset it.
        if (!steering.isEmpty())
            hub.steer_downloads(steering);

        const Run run = download(name);

        if (error.isEmpty()) {
            QCOMPARE(run.errors, QStringList());
            // On success, completion names the save path exactly once and no error arrives.
            QCOMPARE(run.completed, QStringList{save_path()});
        } else {
            QCOMPARE(run.completed, QStringList());
            QCOMPARE(run.errors.size(), 1);
            // error is a case-insensitive substring; on a mismatch the whole received text is
            // printed.
            QVERIFY2(run.errors.first().contains(error, Qt::CaseInsensitive), qPrintable(run.errors.first()));
        }
        QCOMPARE(read(save_path()), written);
        QCOMPARE(read(AsyncDownloadThread::signature_path(save_path())), signature);
        // Reports must grow strictly from 0, and each must carry the row's total.
        qint64 previous = 0;
        for (const auto &[current, reported_total] : run.progress) {
            QVERIFY(current > previous);
            QCOMPARE(reported_total, total);
            previous = current;
        }
        // After a success, the last report equals the archive's size, so no bytes go unreported.
        if (error.isEmpty())
            QCOMPARE(previous, qint64(written.size()));
        // << binds tighter than <=, so this reads previous <= 536,870,912: even the download
        // stopped at the limit never reports past it.
        QVERIFY(previous <= qint64(512) << 20);
    }

    // One report per piece as it arrives: 300, 300 and 400 bytes of 1000.
    void progressPerPiece()
    {
        TestEnvironment::write_file(QDir(hub.downloads_folder()).filePath(QStringLiteral("small.zip")),
                                    archive.left(1000));
        // The three pieces arrive 400 ms apart and are read separately, so each gives its own
        // report of the running sum: 300, 600, 1000.
        hub.steer_downloads({{QStringLiteral("pieces"), QJsonArray{300, 300, 400}}, {QStringLiteral("pause_ms"), 400}});
        const Run run = download(QStringLiteral("small.zip"));
        QCOMPARE(run.errors, QStringList());
        const QList<QPair<qint64, qint64>> expected{{300, 1000}, {600, 1000}, {1000, 1000}};
        QCOMPARE(run.progress, expected);
    }

    // Cancelled halfway: the download stops, nothing is emitted after cancel() returned, and the
    // part is removed.
    void cancelledHalfway()
    {
        // Ten 4000-byte pieces, 200 ms apart, make the download take about 2 s, so a cancel after
        // two reports lands partway through.
        hub.steer_downloads({{QStringLiteral("piece"), 4000}, {QStringLiteral("pause_ms"), 200}});
        QFile::remove(save_path());
        AsyncDownloadThread thread(hub.download_url(QStringLiteral("update.zip")), save_path());
        // These are atomics because the direct-connected lambdas below run on the download thread
        // while this thread reads and sets the values.
        std::atomic<bool> cancelled{false};
        std::atomic<int> after_cancel{0};
        std::atomic<int> reports{0};
        // Direct connections: counted on the thread at the moment of emission.
        connect(
            &thread, &AsyncDownloadThread::update_progress, this,
            [&](qint64, qint64) {
                ++reports;
                // Adds 1 only for a report that comes after cancelled was set.
                after_cancel += cancelled;
            },
            Qt::DirectConnection);
        connect(
            &thread, &AsyncDownloadThread::download_complete, this, [&] { ++after_cancel; }, Qt::DirectConnection);
        connect(
            &thread, &AsyncDownloadThread::download_error, this, [&] { ++after_cancel; }, Qt::DirectConnection);
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(reports >= 2, 20000);
        thread.cancel();
        // Set only after cancel() has returned, so a report racing with the call itself is not
        // counted, only those that come after it.
        cancelled = true;
        // wait returns false if the thread has not ended within 10 s.
        QVERIFY(thread.wait(10000));
        QCOMPARE(after_cancel, 0);
        QVERIFY(!QFileInfo::exists(save_path()));
    }
};

QTEST_GUILESS_MAIN(TestAsyncDownloadThread)
#include "TestAsyncDownloadThread.moc"
