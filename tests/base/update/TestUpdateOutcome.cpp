#include "FailureText.h"
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "suite/SuiteDatabase.h"
#include "update/ProgramVersion.h"
#include "update/UpdateOutcome.h"

#include <QFile>
#include <QtTest>

// What a start does with the outcome the updater left: the suite database names the version that
// is installed, and a failure is reported once.
class TestUpdateOutcome : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    bool failure_seen = false;

    static ProgramInfo record(const QString &version)
    {
        ProgramInfo made;
        for (const QString &member : ProgramInfo::member_names())
            made.members.append({member, QVariant(QStringLiteral("value of ") + member)});
        made.members[0].second = qint64(7);
        made.members[1].second = QStringLiteral("OVRIN:Pindle");
        made.members[2].second = version;
        return made;
    }

    static QString stored_version()
    {
        const auto stored = SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"));
        return stored ? ProgramInfo::text_of(*stored->value(QStringLiteral("version_number"))) : QStringLiteral("none");
    }

private slots:
    void initTestCase() { SuiteDatabase::check_and_initialize_db(); }

    void takeAtStart_data()
    {
        QTest::addColumn<QByteArray>("outcome");  // what the updater wrote; empty: no file
        QTest::addColumn<QString>("running");     // this program's version
        QTest::addColumn<QString>("stored");      // the stored version when the program starts
        QTest::addColumn<QString>("reason");      // for the "Update Error" box; empty: none
        QTest::addColumn<QString>("stored_after");
        QTest::addColumn<bool>("record_kept");
        // Version 1.0 was installed and stored; 2.0 was handed to the updater.
        QTest::newRow("no outcome: nothing changes") << QByteArray() << "2.0"
                                                     << "1.0" << QString() << "1.0" << true;
        QTest::newRow("done, read by the new version: its record is stored") << QByteArray("done\n") << "2.0"
                                                                             << "1.0" << QString() << "2.0" << true;
        QTest::newRow("done, read by another version: nothing stored") << QByteArray("done\n") << "1.0"
                                                                       << "1.0" << QString() << "1.0" << true;
        QTest::newRow("failed: the updater's reason, nothing stored")
            << QByteArray("failed\nCannot move /opt/p/pindle to /opt/p/pindle.bak: Permission denied\n") << "1.0"
            << "1.0"
            << "Cannot move /opt/p/pindle to /opt/p/pindle.bak: Permission denied"
            << "1.0" << false;
        QTest::newRow("failed after the new version stored its record: the installed one's goes back")
            << QByteArray("failed\nThe new version ended with signal 11 (Segmentation fault) at its start. The "
                          "previous version was put back.\n")
            << "1.0"
            << "2.0"
            << "The new version ended with signal 11 (Segmentation fault) at its start. The previous version was "
               "put back."
            << "1.0" << false;
        QTest::newRow("failed without a reason") << QByteArray("failed\n") << "1.0"
                                                 << "1.0"
                                                 << "The updater gave no reason."
                                                 << "1.0" << false;
    }

    void takeAtStart()
    {
        QFETCH(QByteArray, outcome);
        QFETCH(QString, running);
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        QFETCH(QString, stored_after);
        QFETCH(bool, record_kept);
        SuiteDatabase::store_program_info(record(QStringLiteral("1.0")));
        TestEnvironment::write_file(UpdateOutcome::outcome_path(), "failed\nfrom an earlier update\n");
        QCOMPARE(failure_text(UpdateOutcome::keep_record(record(QStringLiteral("2.0")))), QString());
        QVERIFY(!QFile::exists(UpdateOutcome::outcome_path()));  // an earlier outcome says nothing of this one
        SuiteDatabase::store_program_info(record(stored));
        if (!outcome.isEmpty())
            TestEnvironment::write_file(UpdateOutcome::outcome_path(), outcome);
        ProgramVersion::set_running(running);

        QCOMPARE(UpdateOutcome::take_at_start().value_or(QString()), reason);
        QCOMPARE(stored_version(), stored_after);
        QVERIFY(!QFile::exists(UpdateOutcome::outcome_path()));
        QCOMPARE(QFile::exists(UpdateOutcome::record_path()), record_kept);
        // Once a failure is found, the offer waits for the next start (the rows come in order).
        failure_seen = failure_seen || !reason.isEmpty();
        QCOMPARE(UpdateOutcome::failed_at_this_start(), failure_seen);
        // A second start finds nothing more to do.
        QVERIFY(!UpdateOutcome::take_at_start());
        QCOMPARE(stored_version(), stored_after);
    }

    // An update that was not handed off leaves no record behind.
    void forgetRecord()
    {
        QCOMPARE(failure_text(UpdateOutcome::keep_record(record(QStringLiteral("2.0")))), QString());
        QVERIFY(QFile::exists(UpdateOutcome::record_path()));
        UpdateOutcome::forget_record();
        QVERIFY(!QFile::exists(UpdateOutcome::record_path()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateOutcome)
#include "TestUpdateOutcome.moc"
