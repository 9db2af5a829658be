/*
 * Checks the two static helpers behind the tray notification for moves made by continuous sorting.
 * summary builds the sentence from at most two sample names and the full count. moved_name reads
 * one mover log line and returns the moved file's name only when its source lies directly in the
 * watch folder. Each case is a data row fed to a single comparing slot.
 */
#include "mainwindow/MoveNotifier.h"

#include <QtTest>

// What the tray notification says of the files that continuous sorting moved.
class TestMoveNotifier : public QObject
{
    Q_OBJECT

private slots:
    void summary_data()
    {
        QTest::addColumn<QStringList>("names");  // the first two names
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringList{QStringLiteral("report.pdf")} << 1
                             << QStringLiteral("Sorted 1 file: report.pdf.");
        QTest::newRow("two") << QStringList{QStringLiteral("report.pdf"), QStringLiteral("photo.jpg")} << 2
                             << "Sorted 2 files: report.pdf and photo.jpg.";
        // Only two names are passed for a count of three, so the rest is given as a number: 3 - 2
        // = 1 more.
        QTest::newRow("three") << QStringList{QStringLiteral("report.pdf"), QStringLiteral("photo.jpg")} << 3
                               << "Sorted 3 files: report.pdf, photo.jpg and 1 more.";
        // The count can be far larger than the list of names; 10000 - 2 leaves 9998 more.
        QTest::newRow("a burst") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << 10000
                                 << "Sorted 10000 files: a.txt, b.txt and 9998 more.";
    }

    void summary()
    {
        QFETCH(QStringList, names);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(MoveNotifier::summary(names, count), text);
    }

    void movedName_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("folder");  // the watch folder
        QTest::addColumn<QString>("name");    // empty: no move out of the folder
        QTest::newRow("a move") << "Successfully moved /home/u/Desktop/report.pdf to /home/u/Docs/report.pdf"
                                << "/home/u/Desktop"
                                << "report.pdf";
        // The name comes from the source path, so a destination renamed to a free name such as
        // a_1.pdf still reports a.pdf.
        QTest::newRow("a free name taken") << "Successfully moved /home/u/Desktop/a.pdf to /home/u/Docs/a_1.pdf"
                                           << "/home/u/Desktop"
                                           << "a.pdf";
        // The name itself contains " to ", so the message cannot be split at the first " to " it
        // holds.
        QTest::newRow("name with \" to \"")
            << "Successfully moved /home/u/Desktop/trip to rome.jpg to /home/u/Pictures/trip to rome.jpg"
            << "/home/u/Desktop"
            << "trip to rome.jpg";
        // Here the watch folder contains " to ", which also rules out splitting at the first
        // occurrence.
        QTest::newRow("folder with \" to \"") << "Successfully moved /d/go to x/a.pdf to /d/b/a.pdf"
                                              << "/d/go to x"
                                              << "a.pdf";
        // A trailing slash on the folder must still match /d/w/a.pdf.
        QTest::newRow("folder given with a slash") << "Successfully moved /d/w/a.pdf to /e/a.pdf"
                                                   << "/d/w/"
                                                   << "a.pdf";
        // A file moved from some other folder is not reported, which gives an empty name.
        QTest::newRow("another folder") << "Successfully moved /d/other/a.pdf to /e/a.pdf"
                                        << "/d/w"
                                        << "";
        // /d/wx only shares a text prefix with /d/w, so the folder has to match up to a path
        // separator.
        QTest::newRow("a folder that begins alike") << "Successfully moved /d/wx/a.pdf to /e/a.pdf"
                                                    << "/d/w"
                                                    << "";
        // Failures and other log lines name no successful move, so they also give an empty name.
        QTest::newRow("a failure") << "Failed to move /d/w/a.pdf to /e/a.pdf. Error: No space left on device"
                                   << "/d/w"
                                   << "";
        QTest::newRow("another step") << "Created destination directory: /e"
                                      << "/d/w"
                                      << "";
    }

    void movedName()
    {
        QFETCH(QString, message);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(MoveNotifier::moved_name(message, folder), name);
    }
};

QTEST_GUILESS_MAIN(TestMoveNotifier)
#include "TestMoveNotifier.moc"
