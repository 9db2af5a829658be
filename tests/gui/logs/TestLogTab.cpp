/*
 * Qt Test cases for the main window's Log tab, each run against a test database that init empties
 * first. Helpers in the anonymous namespace write entries with chosen timestamps, select the tab
 * as a user would, and read the model's cells back as strings. messages_newest_first queries the
 * log table directly, so the tab's order can be checked against SQLite's. Each case writes
 * entries, builds a MainForm, then makes the tab read through populate_logs, a logs_updated_signal
 * emission or showing the tab, and compares rows, model signals and cell text. A refresh asked for
 * by the signal runs later, so cases wait with QTRY macros or refresh_pending.
 */
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "logs/LogTableModel.h"
#include "mainwindow/MainForm.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <random>

namespace {
// The created Log is returned so a case can keep its id; the dereference needs a stamp that
// parses.
Log entry_at(const char *stamp, const QString &message)
{
    return Log::create(QStringLiteral("File Sorting Activity"), message, 0,
                       *DateTime::parse(QString::fromLatin1(stamp)));
}

// Reads the default display role, so this is the text the view would show.
QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

// Uses rowCount as it stands at the call, top row first.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << cell(model, row, column);
    return texts;
}

// The Log tab chosen, as a user does to see it.
QAbstractItemModel *shown_log(MainForm &form)
{
    // Selecting the tab is what makes a form read the log the first time, so cases take the model
    // through this rather than straight from the view.
    WindowParts::tabs(form)->setCurrentWidget(WindowParts::log_tab(form));
    return WindowParts::log_tab(form)->model();
}

// The messages in the order newest first, as SQLite gives them: by timestamp, then id, latest first.
QStringList messages_newest_first()
{
    QStringList messages;
    // The id DESC tie-break is the order the tab must match when timestamps are equal.
    Database::connection().read(
        QStringLiteral("SELECT \"message\" FROM \"log\" ORDER BY \"timestamp\" DESC, \"id\" DESC"), {},
        [&messages](const QSqlQuery &row) { messages << row.value(0).toString(); });
    return messages;
}

// Entries in one transaction: `count` of them, the timestamp of each chosen by `stamp`.
void add_entries(int count, const std::function<QString(int)> &stamp)
{
    // One transaction keeps setups of a thousand or more inserts to a single commit.
    Transaction transaction(Database::connection());
    for (int i = 0; i < count; ++i)
        Log::create(QStringLiteral("t"), QStringLiteral("entry %1").arg(i), 0, *DateTime::parse(stamp(i)));
    transaction.commit();
}
// Entry i on 2024-03-04 at i seconds past ten (up to an hour's worth).
QString seconds_after_ten(int i)
{
    // Minutes are i / 60 and seconds i % 60, each padded to two digits: i = 75 gives 2024-03-04
    // 10:01:15.
    return QStringLiteral("2024-03-04 10:%1:%2")
        .arg(i / 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

class TestLogTab : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // Qt Test calls init before every case, so each starts from an empty log and row counts are
    // exact.
    void init() { TestEnvironment::clear_database(); }

    void emptyLogShowsHeadersOnly()
    {
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        QCOMPARE(WindowParts::tabs(form)->tabText(WindowParts::tabs(form)->indexOf(WindowParts::log_tab(form))),
                 QStringLiteral("Log"));
        // The Log tab is the second tab.
        QCOMPARE(WindowParts::tabs(form)->indexOf(WindowParts::log_tab(form)), 1);
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Timestamp"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Message"));
        QCOMPARE(WindowParts::log_tab(form)->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QCOMPARE(WindowParts::log_tab(form)->horizontalHeader()->sectionResizeMode(1), QHeaderView::ResizeToContents);
        QCOMPARE(WindowParts::log_tab(form)->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
        QCOMPARE(WindowParts::tabs(form)->styleSheet(), QStringLiteral("QTabBar::tab { width: 100px; }"));
        QCOMPARE(model->rowCount(), 0);
        // With sorting off, the row order shown is the model's own newest-first order.
        QVERIFY(!WindowParts::log_tab(form)->isSortingEnabled());
    }

    void newestFirstWithFractionDropped()
    {
        // Entries are written out of order, so the order shown comes from the timestamps, not from
        // insertion.
        entry_at("2024-03-04 10:15:30.999999", QStringLiteral("middle"));
        entry_at("2024-03-05 08:00:00", QStringLiteral("newest"));
        entry_at("2024-03-01 23:59:59.5", QStringLiteral("oldest"));
        MainForm form;
        QCOMPARE(column(shown_log(form), 2),
                 QStringList({QStringLiteral("newest"), QStringLiteral("middle"), QStringLiteral("oldest")}));
        // The Timestamp column keeps whole seconds and drops the fraction rather than rounding it:
        // 23:59:59.5 shows as 23:59:59, and 10:15:30.999999 as 10:15:30.
        QCOMPARE(column(shown_log(form), 0),
                 QStringList({QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("2024-03-04 10:15:30"),
                              QStringLiteral("2024-03-01 23:59:59")}));
        QCOMPARE(column(shown_log(form), 1),
                 QStringList({QStringLiteral("File Sorting Activity"), QStringLiteral("File Sorting Activity"),
                              QStringLiteral("File Sorting Activity")}));
    }

    // The log is read when the tab is first shown; notifications before that read nothing, and
    // the showing then finds every entry.
    void logIsReadWhenTheTabIsFirstShown()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("before start"));
        MainForm form;
        // Taken without selecting the tab, so nothing has been read yet.
        QAbstractItemModel *model = WindowParts::log_tab(form)->model();
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        Log::create(QStringLiteral("File Sorting Activity"), QStringLiteral("while hidden"));
        emit form.logs_updated_signal();
        QVERIFY(WindowParts::log_tab(form)->refresh_pending());
        QTRY_VERIFY(!WindowParts::log_tab(form)->refresh_pending());  // the refresh has run
        // The refresh ran, but with the tab never shown it neither reset the model nor added rows.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model->rowCount(), 0);
        shown_log(form);
        QCOMPARE(column(model, 2), QStringList({QStringLiteral("while hidden"), QStringLiteral("before start")}));
        // Once the tab has been read, switching away no longer holds refreshes back.
        WindowParts::tabs(form)->setCurrentIndex(0);
        Log::create(QStringLiteral("File Sorting Activity"), QStringLiteral("once read"));
        emit form.logs_updated_signal();
        QTRY_COMPARE(model->rowCount(), 3);  // read once, the tab keeps up while hidden
    }

    // Entries of one timestamp come latest written first, also across the pages the tab reads,
    // whichever way the rows are asked for.
    void equalTimestampsAcrossPages_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("top down") << "top down";
        QTest::newRow("bottom up") << "bottom up";
        QTest::newRow("at random") << "at random";
    }

    void equalTimestampsAcrossPages()
    {
        QFETCH(QString, order);
        // Blocks of 300 entries share a timestamp; one block is imported older than the others.
        add_entries(1200, [](int i) {
            return i >= 900 ? QStringLiteral("2024-03-01 00:00:00")
                            : QStringLiteral("2024-03-0%1 12:00:00.5").arg(2 + i / 300);
        });
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        QCOMPARE(model->rowCount(), 1200);
        std::vector<int> rows(1200);
        std::iota(rows.begin(), rows.end(), 0);
        if (order == QLatin1String("bottom up"))
            std::reverse(rows.begin(), rows.end());
        if (order == QLatin1String("at random"))
            std::shuffle(rows.begin(), rows.end(), std::mt19937(14));
        QVector<QString> read(1200);
        // Each value is stored at its own row, so the list ends up in row order whatever order the
        // reads took.
        for (int row : rows)
            read[row] = cell(model, row, 2);
        const QStringList shown(read.begin(), read.end());
        QCOMPARE(shown, messages_newest_first());
        // entry 899 is newest (latest day, highest id). Row 299 closes that block with its lowest
        // id, 600. The last row is the lowest id of the oldest block, 900.
        QCOMPARE(shown.first(), QStringLiteral("entry 899"));
        QCOMPARE(shown.at(299), QStringLiteral("entry 600"));
        QCOMPARE(shown.last(), QStringLiteral("entry 900"));
    }

    // Entries written on another thread reach the tab through the notification, in order,
    // including the older entries that an import adds between existing ones.
    void notificationsRefreshTheTab()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("first"));
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        // The worker writes and emits 200 times from its own thread while the main thread only
        // waits; the QTRY below then lets the main event loop handle what the emissions caused.
        QThread *worker = QThread::create([&form] {
            for (int i = 0; i < 200; ++i) {
                Log::create(QStringLiteral("File Sorting Activity"), QStringLiteral("new %1").arg(i));
                emit form.logs_updated_signal();
            }
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        // 200 new rows plus "first".
        QTRY_COMPARE(model->rowCount(), 201);
        QCOMPARE(column(model, 2), messages_newest_first());
        QCOMPARE(cell(model, 200, 2), QStringLiteral("first"));

        entry_at("2024-03-03 10:00:00", QStringLiteral("imported"));
        // populate_logs reads at once, since the rows are checked without waiting.
        WindowParts::log_tab(form)->populate_logs();
        QCOMPARE(model->rowCount(), 202);
        // "imported" is older than "first", so it goes below every row already shown.
        QCOMPARE(cell(model, 201, 2), QStringLiteral("imported"));
        QCOMPARE(cell(model, 200, 2), QStringLiteral("first"));

        // This one falls between "first" and "imported", so the refresh has to place it inside the
        // rows already read, not just on top.
        entry_at("2024-03-03 11:00:00", QStringLiteral("imported later"));
        emit form.logs_updated_signal();
        QTRY_COMPARE(model->rowCount(), 203);
        QCOMPARE(cell(model, 201, 2), QStringLiteral("imported later"));
        QCOMPARE(cell(model, 202, 2), QStringLiteral("imported"));
    }

    // New entries on top are added as rows, the rows shown kept; what changed below needs more.
    void aRefreshAddsOnlyTheNewRows()
    {
        // Stamps run from 10:00:00 for entry 0 to 10:16:39 for entry 999.
        add_entries(1000, seconds_after_ten);
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        QCOMPARE(cell(model, 999, 2), QStringLiteral("entry 0"));
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 3; ++i)
            Log::create(QStringLiteral("t"), QStringLiteral("new %1").arg(i));
        emit form.logs_updated_signal();
        QTRY_COMPARE(inserted.size(), 1);
        // rowsInserted carries parent, first and last: a single insertion of rows 0 to 2. With no
        // reset, the thousand rows already shown are kept.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 2);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(column(model, 2).mid(0, 4),
                 QStringList({QStringLiteral("new 2"), QStringLiteral("new 1"), QStringLiteral("new 0"),
                              QStringLiteral("entry 999")}));
        QCOMPARE(model->rowCount(), 1003);
        QCOMPARE(cell(model, 1002, 2), QStringLiteral("entry 0"));
    }

    void typedTextIsGoneAfterTheNextRefresh()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("stored"));
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        // The model accepts an edit to the message cell, and a reload puts the stored text back.
        QVERIFY(model->setData(model->index(0, 2), QStringLiteral("typed")));
        QCOMPARE(cell(model, 0, 2), QStringLiteral("typed"));
        WindowParts::log_tab(form)->populate_logs();
        QCOMPARE(cell(model, 0, 2), QStringLiteral("stored"));

        // Typed in the cell's editor, and gone with the refresh that the next notification brings.
        form.show();
        WindowParts::tabs(form)->setCurrentWidget(WindowParts::log_tab(form));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Opens the view's own editor on the Title cell of the top row.
        WindowParts::log_tab(form)->edit(model->index(0, 1));
        auto *editor = WindowParts::log_tab(form)->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("typed here"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(cell(model, 0, 1), QStringLiteral("typed here"));  // the editor commits queued
        // The edit reached the model only; the stored entry keeps its title.
        QCOMPARE(Log::all().first().title, QStringLiteral("File Sorting Activity"));
        entry_at("2024-03-04 11:00:00", QStringLiteral("later"));
        emit form.logs_updated_signal();
        QTRY_COMPARE(model->rowCount(), 2);
        // The edited row has moved down to row 1 and shows its stored title again.
        QCOMPARE(cell(model, 1, 1), QStringLiteral("File Sorting Activity"));
    }

    void unreadableLogLeavesTheTableAsItWas()
    {
        entry_at("2024-03-04 10:00:00", QStringLiteral("shown"));
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        QVERIFY(model->setData(model->index(0, 2), QStringLiteral("typed")));
        // With the table renamed, every read of the log fails until it is renamed back.
        Database::connection().run(QStringLiteral("ALTER TABLE \"log\" RENAME TO \"log_away\""));
        // Both this reload and the notification's refresh fail, and the model keeps its rows as
        // they were.
        WindowParts::log_tab(form)->populate_logs();
        emit form.logs_updated_signal();
        QVERIFY(WindowParts::log_tab(form)->refresh_pending());
        QTRY_VERIFY(!WindowParts::log_tab(form)->refresh_pending());  // the refresh has run, and failed
        Database::connection().run(QStringLiteral("ALTER TABLE \"log_away\" RENAME TO \"log\""));
        QCOMPARE(model->rowCount(), 1);
        // Even the unsaved typed text survives the failed reads.
        QCOMPARE(cell(model, 0, 2), QStringLiteral("typed"));
        // The table is back, so this reload succeeds and replaces the typed text.
        WindowParts::log_tab(form)->populate_logs();
        QCOMPARE(cell(model, 0, 2), QStringLiteral("shown"));
    }

    // Another program removes entries: a reload shows the log as it is, and so does the refresh
    // of a notification when the removed entries were among the rows read.
    void entriesRemovedElsewhereDisappear_data()
    {
        QTest::addColumn<bool>("notified");
        QTest::newRow("reload") << false;
        QTest::newRow("notification") << true;
    }

    void entriesRemovedElsewhereDisappear()
    {
        QFETCH(bool, notified);
        entry_at("2024-03-04 10:00:00", QStringLiteral("kept"));
        const Log removed = entry_at("2024-03-04 11:00:00", QStringLiteral("removed"));
        entry_at("2024-03-04 09:00:00", QStringLiteral("oldest"));
        MainForm form;
        QCOMPARE(column(shown_log(form), 2),
                 QStringList({QStringLiteral("removed"), QStringLiteral("kept"), QStringLiteral("oldest")}));
        // A separate Connection to the same database file deletes the newest entry, and no
        // notification follows.
        Connection other(Database::path(), {});
        other.run(QStringLiteral("DELETE FROM \"log\" WHERE \"id\" = ?"), {removed.id});
        // A new entry on top gives the notification something to add; the removed row was the top
        // row read, so the refresh must drop it too.
        Log::create(QStringLiteral("t"), QStringLiteral("added"));
        if (notified)
            emit form.logs_updated_signal();
        else
            WindowParts::log_tab(form)->populate_logs();
        // QTRY polls, and each poll selects the tab again through shown_log.
        QTRY_COMPARE(column(shown_log(form), 2),
                     QStringList({QStringLiteral("added"), QStringLiteral("kept"), QStringLiteral("oldest")}));
    }

    // Removed further down than any row read: the rows read there later come up short, and the
    // tab reloads by itself.
    void entriesRemovedBelowTheRowsReadShowWhenReached()
    {
        add_entries(1000, seconds_after_ten);
        MainForm form;
        QAbstractItemModel *model = shown_log(form);
        // Only the top of the log has been read so far.
        QCOMPARE(cell(model, 0, 2), QStringLiteral("entry 999"));
        Connection other(Database::path(), {});
        // entry 1 and entry 2 sat at rows 998 and 997 of 1000. With them gone the log holds 998
        // entries, so a read reaching that far gets fewer rows than the model's 1000.
        other.run(QStringLiteral("DELETE FROM \"log\" WHERE \"message\" IN ('entry 1', 'entry 2')"));
        QCOMPARE(cell(model, 997, 2), QString());  // short: nothing made up
        // The tab reloads on its own, with no notification and no populate_logs call.
        QTRY_COMPARE(model->rowCount(), 998);
        QCOMPARE(cell(model, 997, 2), QStringLiteral("entry 0"));
        // Row 996 keeps entry 3, and the oldest entry, entry 0, moves up to the last row, 997.
        QCOMPARE(cell(model, 996, 2), QStringLiteral("entry 3"));
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot as a
// test.
QTEST_MAIN(TestLogTab)

#include "TestLogTab.moc"
