// The Watch Folders dialog through its real widgets and the dialog seams, with real folders and a
// real program database; and the main window's run over several folders.
#include "Boxes.h"
#include "TestEnvironment.h"

#include "sorting/WatchFoldersDialog.h"
#include "store/WatchFolder.h"
#include "ui/FileDialog.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestWatchFoldersDialog : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QString current;  // the current watch folder
    QString sorted;
    int round = 0;

    // A fresh folder below the home folder.
    QString folder(const QString &name) const
    {
        return environment.make_folder(QStringLiteral("%1-%2").arg(name).arg(round));
    }

    static QStringList stored()
    {
        QStringList paths;
        for (const WatchFolder &folder : WatchFolder::all())
            paths << folder.path + (folder.enabled ? QString() : QStringLiteral(" (off)"));
        return paths;
    }

    static QStringList rows(const WatchFoldersDialog &dialog)
    {
        QStringList texts;
        for (int row = 0; row < dialog.folders->count(); ++row) {
            const QListWidgetItem *item = dialog.folders->item(row);
            const bool checkable = item->flags() & Qt::ItemIsUserCheckable;
            texts << item->text()
                    + (checkable ? (item->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"))
                                 : QString());
        }
        return texts;
    }

    // Adds through the dialog's Add button, the folder picker answering `chosen`.
    static void add_through(WatchFoldersDialog &dialog, const QString &chosen)
    {
        FileDialog::setNextResult(chosen);
        dialog.add_button->click();
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
    }

    void init()
    {
        ++round;
        TestEnvironment::clear_database();
        current = folder(QStringLiteral("Desktop"));
        sorted = QDir(environment.home()).filePath(QStringLiteral("sorted-%1").arg(round));
        MessageBox::clearShown();
        FileDialog::clearRequests();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("chosen");  // {home}, {current}, {other}: an added further folder
        QTest::addColumn<QString>("text");    // the warning
        QTest::addColumn<int>("further");     // further folders added before
        QTest::newRow("relative") << "Downloads"
                                  << "The folder must be given as a full path." << 0;
        QTest::newRow("a file") << "{home}/file.txt"
                                << "\"{home}/file.txt\" is not a folder." << 0;
        QTest::newRow("missing") << "{home}/missing"
                                 << "\"{home}/missing\" is not a folder." << 0;
        QTest::newRow("the current folder") << "{current}"
                                            << "\"{current}\" is already watched." << 0;
        QTest::newRow("the current through a symlink") << "{home}/link"
                                                       << "\"{home}/link\" is already watched." << 0;
        QTest::newRow("a further folder again") << "{other}"
                                                << "\"{other}\" is already watched." << 1;
        QTest::newRow("inside the current") << "{current}/inner"
                                            << "\"{current}/inner\" lies inside the watched folder \"{current}\"." << 0;
        QTest::newRow("inside a further folder")
            << "{other}/inner"
            << "\"{other}/inner\" lies inside the watched folder \"{other}\"." << 1;
        QTest::newRow("containing the current") << "{home}"
                                                << "\"{home}\" contains the watched folder \"{current}\"." << 0;
        QTest::newRow("the 17th") << "{home}/next"
                                  << "Pindle watches at most 16 further folders." << 16;
    }

    // Each refusal is a warning over the dialog that says why; nothing is stored or listed.
    void refusals()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, text);
        QFETCH(int, further);
        const QString home = environment.home();
        TestEnvironment::write_file(QDir(home).filePath(QStringLiteral("file.txt")));
        QDir().mkpath(QDir(current).filePath(QStringLiteral("inner")));
        QDir().mkpath(QDir(home).filePath(QStringLiteral("next")));
        QFile::remove(QDir(home).filePath(QStringLiteral("link")));
        QVERIFY(QFile::link(current, QDir(home).filePath(QStringLiteral("link"))));
        QString other;
        for (int i = 0; i < further; ++i) {
            other = folder(QStringLiteral("further%1").arg(i));
            QDir().mkpath(QDir(other).filePath(QStringLiteral("inner")));
            WatchFolder::create(other);
        }
        for (QString *texts : {&chosen, &text}) {
            texts->replace(QStringLiteral("{current}"), current);
            texts->replace(QStringLiteral("{other}"), other);
            texts->replace(QStringLiteral("{home}"), home);
        }
        const QStringList before = stored();

        WatchFoldersDialog dialog(current);
        const QStringList listed = rows(dialog);
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);
        add_through(dialog, chosen);

        expect_box(&dialog, MessageBox::Kind::Warning, QStringLiteral("Watch Folders"), text);
        QCOMPARE(stored(), before);
        QCOMPARE(rows(dialog), listed);
        QCOMPARE(changed.size(), 0);
        QDir(QDir(home).filePath(QStringLiteral("next"))).removeRecursively();
    }

    // The picker opens over the dialog at the user's home; its Cancel changes nothing, silently.
    void cancelledPickerChangesNothing()
    {
        WatchFoldersDialog dialog(current);
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);
        add_through(dialog, QString());
        QCOMPARE(FileDialog::requests().size(), 1);
        const FileDialog::Request request = FileDialog::requests().first();
        QCOMPARE(request.parent, &dialog);
        QCOMPARE(request.caption, QStringLiteral("Add Watch Folder"));
        QCOMPARE(request.dir, environment.home());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(stored().isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    // Add, the check box and Remove are stored at once, each announced; the current watch folder
    // is listed first and can be neither switched off nor removed.
    void addCheckBoxAndRemoveAreStored()
    {
        const QString downloads = folder(QStringLiteral("Downloads"));
        const QString music = folder(QStringLiteral("Music"));
        WatchFoldersDialog dialog(current);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("OVRIN:PD - Watch Folders"));
        QCOMPARE(rows(dialog), QStringList({current + QStringLiteral("  (current watch folder)")}));
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);

        add_through(dialog, downloads);
        add_through(dialog, music);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(stored(), QStringList({downloads, music}));
        QCOMPARE(rows(dialog),
                 QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [x]"),
                              music + QStringLiteral(" [x]")}));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(dialog.folders->currentRow(), 2);  // the folder added last
        QVERIFY(dialog.remove_button->isEnabled());

        dialog.folders->setCurrentRow(0);
        QVERIFY(!dialog.remove_button->isEnabled());
        dialog.remove_button->click();
        QCOMPARE(stored(), QStringList({downloads, music}));

        dialog.folders->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(stored(), QStringList({downloads + QStringLiteral(" (off)"), music}));
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({music}));
        QCOMPARE(changed.size(), 3);
        // Read anew, the list shows what was stored.
        QCOMPARE(rows(WatchFoldersDialog(current)),
                 QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [ ]"),
                              music + QStringLiteral(" [x]")}));

        dialog.folders->setCurrentRow(2);
        dialog.remove_button->click();
        QCOMPARE(stored(), QStringList({downloads + QStringLiteral(" (off)")}));
        QCOMPARE(
            rows(dialog),
            QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [ ]")}));
        QCOMPARE(changed.size(), 4);
        QVERIFY(!dialog.remove_button->isEnabled());
        QVERIFY(QFileInfo(music).isDir());  // removing a folder from the list leaves it alone
    }

    // Every control has a name that a screen reader says.
    void controlsHaveAccessibleNames()
    {
        WatchFoldersDialog dialog(current);
        for (const QWidget *control : dialog.findChildren<QWidget *>()) {
            if (qobject_cast<const QPushButton *>(control) || qobject_cast<const QListWidget *>(control))
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
        }
    }
};

QTEST_MAIN(TestWatchFoldersDialog)
#include "TestWatchFoldersDialog.moc"
