/*
 * Tests the Log tab of MainForm: its headers and layout, newest-first rows with fractional seconds
 * cut off, refreshes driven by logs_updated_signal from a worker thread, and direct populate_logs
 * calls that rebuild the table from the database. Each test starts from an empty log because init
 * clears the database first. Entries are stored before a MainForm is built, since the tests expect
 * the form to show them as soon as it exists. Later populate_logs calls must pick up rows added or
 * removed behind the form's back, and must leave the table untouched when the log cannot be read.
 */
#include "TestEnvironment.h"

#include "app/MainForm.h"
#include "store/Database.h"
#include "store/Log.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

namespace {
// Stores an entry titled "File Sorting Activity" at a fixed time; the parsed DateTime is
// dereferenced, so the stamp must be valid. The created Log is returned so a test can use its id.
Log entry_at(const char *stamp, const QString &message)
{
    return Log::create(QStringLiteral("File Sorting Activity"), message, 0, *DateTime::parse(QString::fromLatin1(stamp)));
}

// Reads one column top to bottom; each row must hold an item in that column.
QStringList column(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}
}  // namespace

class TestLogTab : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    void init() { TestEnvironment::clear_database(); }

    void emptyLogShowsHeadersOnly()
    {
        MainForm form;
        QCOMPARE(form.tab_widget->tabText(form.tab_widget->indexOf(form.log_tab)), QStringLiteral("Log"));
        QCOMPARE(form.log_tab->columnCount(), 3);
        QCOMPARE(form.log_tab->horizontalHeaderItem(0)->text(), QStringLiteral("Timestamp"));
        QCOMPARE(form.log_tab->horizontalHeaderItem(1)->text(), QStringLiteral("Title"));
        QCOMPARE(form.log_tab->horizontalHeaderItem(2)->text(), QStringLiteral("Message"));
        QCOMPARE(form.log_tab->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
        QCOMPARE(form.tab_widget->styleSheet(), QStringLiteral("QTabBar::tab { width: 100px; }"));
        QCOMPARE(form.log_tab->rowCount(), 0);
    }

    // The 10:15:30.999999 and 23:59:59.5 stamps show as 10:15:30 and 23:59:59, so the fraction is
    // cut off rather than rounded; rounding would move the last one into the next day.
    void newestFirstWithFractionDropped()
    {
        entry_at("2024-03-04 10:15:30.999999", QStringLiteral("middle"));
        entry_at("2024-03-05 08:00:00", QStringLiteral("newest"));
        entry_at("2024-03-01 23:59:59.5", QStringLiteral("oldest"));
        MainForm form;
        QCOMPARE(column(form.log_tab, 2), QStringList({"newest", "middle", "oldest"}));
        QCOMPARE(column(form.log_tab, 0),
                 QStringList({"2024-03-05 08:00:00", "2024-03-04 10:15:30", "2024-03-01 23:59:59"}));
    }

    // Entries written on another thread reach the tab through the notification, in order,
    // including the older entries that an import adds between existing ones.
    void notificationsRefreshTheTab()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("first"));
        MainForm form;
        // Each of the 200 entries is followed by a signal emitted from the worker thread, so the
        // tab is refreshed many times while rows keep arriving.
        QThread *worker = QThread::create([&form] {
            for (int i = 0; i < 200; ++i) {
                Log::create(QStringLiteral("File Sorting Activity"), QStringLiteral("new %1").arg(i));
                emit form.logs_updated_signal();
            }
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        // QTRY_COMPARE runs the event loop until all refreshes have landed: 200 new rows plus
        // "first".
        QTRY_COMPARE(form.log_tab->rowCount(), 201);
        QCOMPARE(form.log_tab->item(200, 2)->text(), QStringLiteral("first"));
        // Text comparison works here because the "YYYY-MM-DD HH:MM:SS" form sorts the same way
        // lexically and in time.
        QVERIFY(form.log_tab->item(0, 0)->text() >= form.log_tab->item(199, 0)->text());

        // This entry is a day older than "first", so after a direct refresh with no signal it must
        // come last, at row 201.
        entry_at("2024-03-03 10:00:00", QStringLiteral("imported"));
        form.populate_logs();
        QCOMPARE(form.log_tab->rowCount(), 202);
        QCOMPARE(form.log_tab->item(201, 2)->text(), QStringLiteral("imported"));
        QCOMPARE(form.log_tab->item(200, 2)->text(), QStringLiteral("first"));
    }

    void typedTextIsGoneAfterTheNextRefresh()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("stored"));
        MainForm form;
        // Text typed into a cell is not written back; the refresh rebuilds the cell from the
        // stored entry.
        form.log_tab->item(0, 2)->setText(QStringLiteral("typed"));
        form.populate_logs();
        QCOMPARE(form.log_tab->item(0, 2)->text(), QStringLiteral("stored"));
    }

    void unreadableLogLeavesTheTableAsItWas()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("shown"));
        MainForm form;
        // Renaming the table makes every read fail, so the next populate_logs must keep the
        // current rows, including the typed text. After the name is restored, a refresh shows the
        // stored text again.
        Database::connection().run(QStringLiteral("ALTER TABLE \"log\" RENAME TO \"log_away\""));
        form.log_tab->item(0, 2)->setText(QStringLiteral("typed"));
        form.populate_logs();
        Database::connection().run(QStringLiteral("ALTER TABLE \"log_away\" RENAME TO \"log\""));
        QCOMPARE(form.log_tab->rowCount(), 1);
        QCOMPARE(form.log_tab->item(0, 2)->text(), QStringLiteral("typed"));
        form.populate_logs();
        QCOMPARE(form.log_tab->item(0, 2)->text(), QStringLiteral("shown"));
    }

    void entriesRemovedElsewhereDisappear()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("kept"));
        const Log removed = entry_at("2024-03-04 11:00:00", QStringLiteral("removed"));
        MainForm form;
        // The row is deleted straight through SQL, so no notification is sent. The new entry
        // "added" sorts first, and the refresh shows only what is still stored.
        Database::connection().run(QStringLiteral("DELETE FROM \"log\" WHERE \"id\" = ?"), {removed.id});
        Log::create(QStringLiteral("t"), QStringLiteral("added"));
        form.populate_logs();
        QCOMPARE(column(form.log_tab, 2), QStringList({"added", "kept"}));
    }
};

QTEST_MAIN(TestLogTab)

#include "TestLogTab.moc"
