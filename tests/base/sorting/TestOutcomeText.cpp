/*
 * Checks the log line for each kind of outcome byte for byte, and that belongs_to accepts exactly
 * that line. One record is filled with fixed paths, and only its result, reason and error change
 * from one data row to the next. lines() renders the record and compares the text with the row's
 * expected line.
 */
#include "sorting/OutcomeText.h"

#include <QtTest>

// The activity log's lines rendered from the outcome records are the bytes the sorting has always
// written, whatever the paths hold.
class TestOutcomeText : public QObject
{
    Q_OBJECT

    static OutcomeRecord record(OutcomeRecord::Result result, OutcomeRecord::Reason reason, const QString &error)
    {
        OutcomeRecord made;
        made.result = result;
        made.reason = reason;
        // Each path contains the word " to ", which the lines also put between source and target,
        // so the expected lines check that words inside the paths disturb neither the rendering
        // nor belongs_to.
        made.source = Path::from_text(QStringLiteral("/home/u/go to work/trip to rome.pdf"));
        made.target = Path::from_text(QStringLiteral("/srv/up to date/trip to rome_1.pdf"));
        made.destination = QStringLiteral("/srv/up to date");
        // The rule id shows up in none of the expected lines.
        made.rule_id = 4;
        made.error = error;
        return made;
    }

private slots:
    void lines_data()
    {
        using Result = OutcomeRecord::Result;
        using Reason = OutcomeRecord::Reason;
        // Result and reason are stored as int, so the table needs no metatype for the enums;
        // lines() casts them back before it builds the record.
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("moved") << int(Result::Done) << int(Reason::None) << QString()
                               << QByteArray("Successfully moved /home/u/go to work/trip to rome.pdf to /srv/up to "
                                             "date/trip to rome_1.pdf");
        QTest::newRow("moved back") << int(Result::Undone) << int(Reason::None) << QString()
                                    << QByteArray("Successfully moved /home/u/go to work/trip to rome.pdf back to "
                                                  "/srv/up to date/trip to rome_1.pdf");
        QTest::newRow("move failed") << int(Result::Failed) << int(Reason::ActionFailed)
                                     << QStringLiteral("No space left on device")
                                     << QByteArray("Failed to move /home/u/go to work/trip to rome.pdf to /srv/up to "
                                                   "date/trip to rome_1.pdf. Error: No space left on device");
        // Here the line names the destination folder rather than the target file. The error text
        // comes from the reason, even though the record's error is empty.
        QTest::newRow("relative destination")
            << int(Result::Failed) << int(Reason::RelativeDestination) << QString()
            << QByteArray("Failed to move /home/u/go to work/trip to rome.pdf to /srv/up to date. Error: The "
                          "destination folder is not an absolute path");
        // A Left outcome for a folder that could not be created names only the destination and
        // carries the record's error.
        QTest::newRow("destination not made")
            << int(Result::Left) << int(Reason::DestinationNotMade) << QStringLiteral("Permission denied")
            << QByteArray("Failed to create destination directory: /srv/up to date. Error: Permission denied");
        QTest::newRow("own folder") << int(Result::Left) << int(Reason::OwnFolder) << QString()
                                    << QByteArray("File /home/u/go to work/trip to rome.pdf already lies in its "
                                                  "destination folder /srv/up to date; it stays where it is.");
    }

    void lines()
    {
        QFETCH(int, result);
        QFETCH(int, reason);
        QFETCH(QString, error);
        QFETCH(QByteArray, line);
        const OutcomeRecord made = record(OutcomeRecord::Result(result), OutcomeRecord::Reason(reason), error);
        QCOMPARE(OutcomeText::line(made).toUtf8(), line);
        QVERIFY(OutcomeText::belongs_to(made, QString::fromUtf8(line)));
        // One extra character defeats the match, so matching only a prefix of the line is not
        // enough for belongs_to.
        QVERIFY(!OutcomeText::belongs_to(made, QString::fromUtf8(line) + QLatin1Char('.')));
    }
};

QTEST_GUILESS_MAIN(TestOutcomeText)
#include "TestOutcomeText.moc"
