/*
 * Exercises the file movement report window against a test database. Helpers write log rows
 * directly with any values, and the tests read a ReportWindow's table back cell by cell through
 * its model. The static formatFileSize, destinationOf and actionOf are checked on their own first.
 * The window's layout, row order by day and timestamp, search and double-clicks are then checked;
 * double-clicks hand a folder URL to the window's openUrl callback. A search reports its result
 * later through the window's ReportFilter and its found signal, so checks after typing wait with
 * QTRY_*, while clearing the search is checked at once.
 */
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "logs/ReportFilter.h"
#include "logs/ReportModel.h"
#include "logs/ReportWindow.h"
#include "mainwindow/MainForm.h"
#include "sorting/EventHandler.h"
#include "store/Database.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/MessageBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

namespace {

// Stores an entry exactly as given, also values the program itself never writes.
void add(const QVariant &timestamp, const QString &title, const QString &message, const QVariant &file_size)
{
    // The four values are bound in order to the placeholders, so a caller can store a timestamp
    // that is no date-time or a file size that is no number, as oddStoredValues does.
    Database::connection().run(
        QStringLiteral(
            "INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") VALUES (?, ?, ?, ?)"),
        {timestamp, title, message, file_size});
}

QString text(const QTableView *table, int row, int column)
{
    // Goes through the model rather than the view, so rows scrolled out of sight are read as well.
    return table->model()->index(row, column).data().toString();
}

int row_count(const QTableView *table)
{
    return table->model()->rowCount();
}

// Each row becomes its cells joined with '|', e.g. "2024-03-04|File Sorted|1.50 KB|N/A|Other", so
// whole rows compare as one string list.
QStringList rows(const QTableView *table)
{
    QStringList result;
    for (int row = 0; row < row_count(table); ++row) {
        QStringList cells;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            cells << text(table, row, column);
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

// Entries in one transaction, entry i with the title "entry i" and the timestamp `stamp(i)`.
void add_entries(int count, const std::function<QString(int)> &stamp, const QString &message = QStringLiteral("m"))
{
    // All inserts share one transaction and are committed together once the loop ends, so 1500 or
    // 20000 rows are written with a single commit.
    Transaction transaction(Database::connection());
    for (int i = 0; i < count; ++i)
        add(stamp(i), QStringLiteral("entry %1").arg(i), message, 0);
    transaction.commit();
}

// The titles in the report's order, as SQLite gives them; equal timestamps latest written first.
QStringList titles_by_day()
{
    QStringList titles;
    // DATE() of a text that is no date-time is NULL, which SQLite sorts lowest, so under DESC such
    // rows come last; id DESC orders rows whose timestamps are equal.
    Database::connection().read(
        QStringLiteral("SELECT title FROM Log ORDER BY DATE(timestamp) DESC, timestamp DESC, id DESC"), {},
        [&titles](const QSqlQuery &row) { titles << row.value(0).toString(); });
    return titles;
}

QStringList column(const QTableView *table, int column)
{
    QStringList texts;
    for (int row = 0; row < row_count(table); ++row)
        texts << text(table, row, column);
    return texts;
}

void doubleClick(QTableView *table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    // The sequence a real double-click delivers: press, release, double-click, release.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

}  // namespace

// Each private slot is one test case that QTest runs in declaration order, with init before each;
// environment makes the folders and files the tests need.
class TestReportWindow : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // URLs passed to a window's openUrl where a test has replaced that callback; nothing is opened
    // on the desktop.
    QList<QUrl> opened;

    // Four entries over three days: a sort attempt of 1536 bytes, its successful move a second
    // later, a failed move on the next day, and an import of 1048576 bytes whose .999999 still
    // falls on 2024-03-03.
    void addTypicalEntries()
    {
        add(QStringLiteral("2024-03-04 10:15:30.123456"), QStringLiteral("File Sorted"),
            QStringLiteral("Attempting to sort file: /home/me/Desktop/Report.PDF"), 1536);
        add(QStringLiteral("2024-03-04 10:15:31.000200"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Successfully moved /home/me/Desktop/Report.PDF to /srv/Sort/Documents/Report.PDF"), 0);
        add(QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Failed to move /home/me/Desktop/b.txt to /srv/Sort/b.txt. Error: denied"), 0);
        add(QStringLiteral("2024-03-03 23:59:59.999999"), QStringLiteral("Imported"),
            QStringLiteral("notes.pdf checked"), 1048576);
    }

private slots:
    // Message boxes are recorded for the tests to read back through MessageBox::shown() and
    // last().
    void initTestCase() { MessageBox::setTesting(true); }

    // Every test starts with an empty log, no recorded boxes and no opened URLs, so a count such
    // as shown().size() == 1 belongs to that test alone.
    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        opened.clear();
    }

    // Sizes are divided by 1024 while they reach the next unit, up to YB, and printed with two
    // decimals. 1536 / 1024 = 1.5 gives "1.50 KB". 1048575 stays below 1048576, so it stays in KB,
    // where 1023.999 rounds to "1024.00". The double 9223372036854775807.0 is 2^63, and 2^63 /
    // 1024^6 = 8 gives "8.00 EB". With no unit past YB, 1e30 / 1024^8 gives 827180.61.
    void fileSizes_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0.00 bytes";
        QTest::newRow("500") << 500.0 << "500.00 bytes";
        QTest::newRow("1023") << 1023.0 << "1023.00 bytes";
        QTest::newRow("1024") << 1024.0 << "1.00 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        QTest::newRow("1048575 rounds up in KB") << 1048575.0 << "1024.00 KB";
        QTest::newRow("1048576") << 1048576.0 << "1.00 MB";
        QTest::newRow("1 GiB") << std::pow(1024.0, 3) << "1.00 GB";
        QTest::newRow("largest 64-bit size") << 9223372036854775807.0 << "8.00 EB";
        QTest::newRow("1 YiB") << std::pow(1024.0, 8) << "1.00 YB";
        QTest::newRow("1024 YiB stays in YB") << std::pow(1024.0, 9) << "1024.00 YB";
        QTest::newRow("1e30") << 1e30 << "827180.61 YB";
    }

    void fileSizes()
    {
        QFETCH(double, size);
        QFETCH(QString, text);
        QCOMPARE(ReportWindow::formatFileSize(size), text);
    }

    // The destination is the text after the last " to ", so in "/srv/up to date/b.pdf" only
    // "date/b.pdf" remains; without any " to " the whole message comes back. Read as a Move here
    // only after "Successfully moved"; a failed move, a capital "Moved", a sort entry and an empty
    // message give "N/A" and "Other".
    void destinations_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("action");
        QTest::newRow("move") << "Successfully moved C:\\Users\\me\\Desktop\\a.pdf to C:\\Sort\\Documents\\a.pdf"
                              << "C:\\Sort\\Documents\\a.pdf"
                              << "Move";
        QTest::newRow("last \" to \"") << "Successfully moved /a/b.pdf to /srv/up to date/b.pdf"
                                       << "date/b.pdf"
                                       << "Move";
        QTest::newRow("no \" to \"") << "Successfully moved it somewhere"
                                     << "Successfully moved it somewhere"
                                     << "Move";
        QTest::newRow("failed move") << "Failed to move /a/b.pdf to /srv/b.pdf. Error: denied"
                                     << "N/A"
                                     << "Other";
        QTest::newRow("capital Moved") << "Moved /a/b.pdf to /srv/b.pdf"
                                       << "N/A"
                                       << "Other";
        QTest::newRow("sorted entry") << "Attempting to sort file: /a/b.pdf"
                                      << "N/A"
                                      << "Other";
        QTest::newRow("empty") << ""
                               << "N/A"
                               << "Other";
    }

    void destinations()
    {
        QFETCH(QString, message);
        QFETCH(QString, destination);
        QFETCH(QString, action);
        QCOMPARE(ReportWindow::destinationOf(message), destination);
        QCOMPARE(ReportWindow::actionOf(message), action);
    }

    void windowLayout()
    {
        MainForm main;
        // Given a MainForm parent, the report stays its child widget and still is not modal.
        ReportWindow window(&main);
        QCOMPARE(window.parentWidget(), &main);
        QCOMPARE(window.windowTitle(), QStringLiteral("Ultimate File Movement Report"));
        // 1200 x 700 where the screen has room; here the screen is smaller, and the window fits it.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        // E.g. with 1024 x 768 available, 1200 x 700 bounded by 1008 x 720 gives 1008 x 700.
        QCOMPARE(window.size(), QSize(1200, 700).boundedTo(room - QSize(16, 48)));
        QCOMPARE(window.minimumSize(), QSize(600, 360));
        QVERIFY(!window.isModal());
        QCOMPARE(window.searchField->placeholderText(), QStringLiteral("Search by file name or destination..."));
        auto *layout = qobject_cast<QVBoxLayout *>(window.layout());
        QVERIFY(layout);
        QCOMPARE(layout->itemAt(0)->widget(), window.searchField);
        QCOMPARE(layout->itemAt(1)->widget(), window.reportTable);
        QTableView *table = window.reportTable;
        QCOMPARE(table->model()->columnCount(), 5);
        const QStringList headers = {QStringLiteral("Date"), QStringLiteral("File Name"), QStringLiteral("File Size"),
                                     QStringLiteral("Destination Path"), QStringLiteral("Action Type")};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Stretch);
        }
        // Whole rows are selected, cells cannot be edited, and the header does not re-sort, so
        // rows keep the order they were read in.
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!table->isSortingEnabled());
    }

    void emptyLogGivesEmptyTable()
    {
        ReportWindow window;
        QCOMPARE(row_count(window.reportTable), 0);
        // The spy waits for the filter to report, so the check after typing sees a finished search
        // on the empty log rather than the untouched table; no message box may appear.
        QSignalSpy found(window.findChild<ReportFilter *>(), &ReportFilter::found);
        QTest::keyClicks(window.searchField, QStringLiteral("pdf"));
        QTRY_VERIFY(!found.isEmpty());
        QCOMPARE(row_count(window.reportTable), 0);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Latest day first, then the full timestamp, latest first.
    void rowsComeFromTheProgramDatabase()
    {
        // On 2024-03-04 the entry at 10:15:31.000200 comes before the one at 10:15:30.123456; the
        // Date column keeps only the day, and size 0 prints as "0.00 bytes".
        addTypicalEntries();
        ReportWindow window;
        QCOMPARE(rows(window.reportTable),
                 QStringList({
                     QStringLiteral("2024-03-05|File Sorting Activity|0.00 bytes|N/A|Other"),
                     QStringLiteral("2024-03-04|File Sorting Activity|0.00 bytes|/srv/Sort/Documents/Report.PDF|Move"),
                     QStringLiteral("2024-03-04|File Sorted|1.50 KB|N/A|Other"),
                     QStringLiteral("2024-03-03|Imported|1.00 MB|N/A|Other"),
                 }));
        // The whole message is kept for the search.
        window.searchField->setText(
            QStringLiteral("Successfully moved /home/me/Desktop/Report.PDF to /srv/Sort/Documents/Report.PDF"));
        QTRY_COMPARE(rows(window.reportTable),
                     QStringList({QStringLiteral(
                         "2024-03-04|File Sorting Activity|0.00 bytes|/srv/Sort/Documents/Report.PDF|Move")}));
    }

    // A move that the sorting made is shown by its outcome record, so paths that hold " to " give
    // the whole destination, and its folder is opened; the same text imported alone is still cut
    // after its last " to ", as before.
    void moveWithToInItsPathsIsShownWhole()
    {
        // Folder and file names holding " to ", so cutting at the last " to " would give a wrong
        // destination for this move.
        const QString watch = environment.make_folder(QStringLiteral("go to work"));
        const QString folder = environment.make_folder(QStringLiteral("Sorted/up to date"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), folder);
        const QString file = TestEnvironment::write_file(watch + QStringLiteral("/trip to rome.pdf"));
        // Sorting one file writes the log entries of a real move, and its success message is the
        // only activity recorded.
        EventHandler handler(watch, {});
        QVERIFY(handler.sort_file(Path::from_text(file)) == EventHandler::Outcome::Moved);
        const QString target = folder + QStringLiteral("/trip to rome.pdf");
        const QString message = QStringLiteral("Successfully moved %1 to %2").arg(file, target);
        QCOMPARE(TestEnvironment::activity(), QStringList{message});
        // The same message stored as an imported entry dated 2000, so it sorts last; it has no
        // outcome record and is cut after its last " to ", leaving "rome.pdf".
        add(QStringLiteral("2000-01-01 00:00:00"), QStringLiteral("File Sorting Activity"), message, 0);

        ReportWindow window;
        // Opening is replaced by recording, so the double-click below can be checked without a
        // file manager.
        window.openUrl = [this](const QUrl &url) { opened.append(url); };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three rows: the move's outcome, its "File Sorted" entry and the imported copy.
        QCOMPARE(row_count(window.reportTable), 3);
        QCOMPARE(text(window.reportTable, 0, 3), target);
        QCOMPARE(text(window.reportTable, 0, 4), QStringLiteral("Move"));
        QCOMPARE(text(window.reportTable, 1, 3), QStringLiteral("N/A"));  // its "File Sorted" entry
        QCOMPARE(text(window.reportTable, 2, 3), QStringLiteral("rome.pdf"));
        QCOMPARE(text(window.reportTable, 2, 4), QStringLiteral("Move"));
        // Double-clicking the full destination opens the folder that holds the moved file, not the
        // file itself.
        doubleClick(window.reportTable, 0, 3);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(folder)}));
    }

    // A timestamp that is no date-time gives an empty day; a size that is no number counts as 0.
    void oddStoredValues()
    {
        // The text timestamp sorts after every dated row. 1.5e30 bytes is 1.5 times the 827180.61
        // YB of 1e30, printed 1240770.92 YB. The bare date "2024-03-04" keeps its day and, as the
        // shorter text, sorts below "2024-03-04 10:00:00".
        add(QStringLiteral("yesterday"), QStringLiteral("Odd time"), QStringLiteral("m"), 2048);
        add(QStringLiteral("2024-03-04 10:00:00"), QStringLiteral("Odd size"), QStringLiteral("m"),
            QStringLiteral("big"));
        add(QStringLiteral("2024-03-04"), QStringLiteral("Bare date"), QStringLiteral("m"), 1.5e30);
        ReportWindow window;
        QCOMPARE(rows(window.reportTable),
                 QStringList({
                     QStringLiteral("2024-03-04|Odd size|0.00 bytes|N/A|Other"),
                     QStringLiteral("2024-03-04|Bare date|1240770.92 YB|N/A|Other"),
                     QStringLiteral("|Odd time|2.00 KB|N/A|Other"),
                 }));
    }

    void searchIgnoresCase()
    {
        addTypicalEntries();
        ReportWindow window;
        // Upper-case "PDF" finds the three entries whose title or message holds pdf in any case;
        // only the failed move of b.txt drops out.
        QTest::keyClicks(window.searchField, QStringLiteral("PDF"));
        QTRY_COMPARE(
            rows(window.reportTable),
            QStringList({
                QStringLiteral("2024-03-04|File Sorting Activity|0.00 bytes|/srv/Sort/Documents/Report.PDF|Move"),
                QStringLiteral("2024-03-04|File Sorted|1.50 KB|N/A|Other"),
                QStringLiteral("2024-03-03|Imported|1.00 MB|N/A|Other"),
            }));
        window.searchField->setText(QStringLiteral("sorted"));  // title only, any case
        QTRY_COMPARE(rows(window.reportTable),
                     QStringList({QStringLiteral("2024-03-04|File Sorted|1.50 KB|N/A|Other")}));
        window.searchField->setText(QStringLiteral("srv/sort/DOCUMENTS"));  // destination inside the message
        QTRY_COMPARE(row_count(window.reportTable), 1);
        window.searchField->setText(QStringLiteral("2024-03-05"));  // the day is not searched
        QTRY_COMPARE(row_count(window.reportTable), 0);
        // Clearing the search shows all four rows at once, without waiting for the filter.
        window.searchField->clear();
        QCOMPARE(row_count(window.reportTable), 4);
    }

    void doubleClickOpensTheFolderOnce()
    {
        addTypicalEntries();
        // This move has no " to ", so its destination cell holds the whole message and names no
        // folder.
        add(QStringLiteral("2024-03-02 09:00:00"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Successfully moved nowhere"), 0);
        ReportWindow window;
        window.openUrl = [this](const QUrl &url) { opened.append(url); };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Three rounds of typing "Report" and deleting it letter by letter start many searches;
        // the last text is empty, so all five rows show without waiting.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(window.searchField, QStringLiteral("Report"));
            for (int j = 0; j < 6; ++j)
                QTest::keyClick(window.searchField, Qt::Key_Backspace);
        }
        QCOMPARE(row_count(window.reportTable), 5);

        // Row 1 is the successful move of Report.PDF; the full press, release, double-click,
        // release sequence must open its folder exactly once.
        doubleClick(window.reportTable, 1, 3);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/srv/Sort/Documents"))}));

        // None of these opens anything: the move's other columns, an N/A destination, and a
        // destination that names no folder.
        opened.clear();
        for (int column : {0, 1, 2, 4})
            doubleClick(window.reportTable, 1, column);  // other columns of the move
        doubleClick(window.reportTable, 0, 3);           // N/A
        doubleClick(window.reportTable, 4, 3);           // a destination without any folder
        QCOMPARE(text(window.reportTable, 4, 3), QStringLiteral("Successfully moved nowhere"));
        QVERIFY(opened.isEmpty());
    }

    // Each use opens another modeless window, loaded afresh; the earlier one stays open. A
    // closed window is freed with the rows it read.
    void eachUseOpensANewWindow()
    {
        MainForm main;
        addTypicalEntries();
        // The command is reached by name through WindowParts; each trigger adds one ReportWindow
        // child of main.
        WindowParts::trigger(main, QStringLiteral("showReportWindow"));
        QCOMPARE(main.findChildren<ReportWindow *>().size(), 1);
        QPointer<ReportWindow> first = main.findChildren<ReportWindow *>().last();
        // Written between the two opens, so only the second window, which reads the log when it
        // opens, shows five rows.
        add(QStringLiteral("2024-03-06 12:00:00"), QStringLiteral("Later"), QStringLiteral("m"), 0);
        WindowParts::trigger(main, QStringLiteral("showReportWindow"));
        QPointer<ReportWindow> second = main.findChildren<ReportWindow *>().last();
        QVERIFY(second && second != first);
        QCOMPARE(main.findChildren<ReportWindow *>().size(), 2);
        QVERIFY(first->isVisible() && second->isVisible());
        QVERIFY(!second->isModal());
        QCOMPARE(second->parentWidget(), &main);
        QCOMPARE(row_count(first->reportTable), 4);
        QCOMPARE(row_count(second->reportTable), 5);
        // Closing hides the window at once; it is deleted afterwards, seen when the QPointer turns
        // null, and then is no longer among main's children.
        first->close();
        QVERIFY(!first->isVisible() && second->isVisible());
        QTRY_VERIFY(first.isNull());
        QCOMPARE(main.findChildren<ReportWindow *>(), QList<ReportWindow *>({second.data()}));
        second->close();
        QTRY_VERIFY(second.isNull());
        QVERIFY(main.findChildren<ReportWindow *>().isEmpty());
    }

    void unreadableLogIsReported()
    {
        MainForm main;
        // Dropping the log table makes the window's read fail while it is built; the tables are
        // created again right after, so the following tests find them.
        Database::connection().run(QStringLiteral("DROP TABLE \"log\""));
        ReportWindow window(&main);
        Database::open_and_create_tables();
        // Exactly one critical box is expected, parented to main and titled like the window. It
        // carries SQLite's "no such table" error after a fixed prefix, and the table stays empty.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().parent, &main);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Ultimate File Movement Report"));
        QVERIFY2(MessageBox::last().text.startsWith(QLatin1String("Cannot read the activity log: "))
                     && MessageBox::last().text.contains(QLatin1String("no such table")),
                 qPrintable(MessageBox::last().text));
        QCOMPARE(row_count(window.reportTable), 0);
    }

    // Many more rows than one read brings: equal timestamps, an older import and timestamps
    // without a day all take the query's order, whichever way the rows are asked for.
    void orderAcrossManyRows_data()
    {
        QTest::addColumn<bool>("bottom_up");
        QTest::newRow("top down") << false;
        QTest::newRow("bottom up") << true;
    }

    void orderAcrossManyRows()
    {
        QFETCH(bool, bottom_up);
        // Stamps by i: i % 500 == 7 (7, 507, 1007) gives a text that is no time, and i from 1200
        // gives the older day. Otherwise the day is 1 + i / 300 and the second is i / 100 % 3. So
        // i = 650 gives "2024-03-03 10:00:00", and each second is shared by up to 100 rows that
        // only the id orders.
        add_entries(1500, [](int i) {
            if (i % 500 == 7)
                return QStringLiteral("not a time %1").arg(i);
            if (i >= 1200)
                return QStringLiteral("2023-12-31 23:59:59");  // imported, older than the rest
            return QStringLiteral("2024-03-%1 10:00:0%2").arg(1 + i / 300, 2, 10, QLatin1Char('0')).arg(i / 100 % 3);
        });
        ReportWindow window;
        QCOMPARE(row_count(window.reportTable), 1500);
        QVector<QString> titles(1500);
        // Reading from the last row upward asks for late rows before earlier ones, which must
        // still give the query's order.
        for (int i = 0; i < 1500; ++i) {
            const int row = bottom_up ? 1499 - i : i;
            titles[row] = text(window.reportTable, row, 1);
        }
        QCOMPARE(QStringList(titles.begin(), titles.end()), titles_by_day());
        // The three rows without a time come last, 1497 to 1499, with an empty day, leaving 1496
        // as the last of the 300 rows dated 2023-12-31.
        QCOMPARE(text(window.reportTable, 1499, 0), QString());
        QCOMPARE(text(window.reportTable, 1496, 0), QStringLiteral("2023-12-31"));
    }

    // Lower-casing folds letters beyond ASCII as well.
    void searchFoldsAccentedLetters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("é finds É") << "é" << QStringList({QStringLiteral("Été.pdf"), QStringLiteral("café.txt")});
        QTest::newRow("É finds é") << "É" << QStringList({QStringLiteral("Été.pdf"), QStringLiteral("café.txt")});
        QTest::newRow("ÉTÉ") << "ÉTÉ" << QStringList({QStringLiteral("Été.pdf")});
        QTest::newRow("ß") << "STRASSE" << QStringList();
    }

    void searchFoldsAccentedLetters()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        add(QStringLiteral("2024-03-04 10:00:00"), QStringLiteral("café.txt"), QStringLiteral("m"), 0);
        add(QStringLiteral("2024-03-04 11:00:00"), QStringLiteral("Été.pdf"), QStringLiteral("m"), 0);
        // This title holds ß and its message an unaccented E, so a match here would come from
        // folding ß to ss or from dropping accents; the data expects neither.
        add(QStringLiteral("2024-03-04 09:00:00"), QStringLiteral("straße.doc"), QStringLiteral("E"), 0);
        ReportWindow window;
        window.searchField->setText(search);
        // Found rows keep the report's order, so Été.pdf at 11:00 comes before café.txt at 10:00.
        QTRY_COMPARE(column(window.reportTable, 1), found);
    }

    // A search typed while the one before is still running overtakes it: the list shows the
    // latest text's rows, and never the rows of a search that was overtaken.
    void anOvertakenSearchIsNeverShown()
    {
        // 20000 entries whose message holds pdf, each at its own microsecond, plus one later entry
        // whose message holds notes.
        add_entries(
            20000, [](int i) { return QStringLiteral("2024-03-04 10:00:00.%1").arg(i, 6, 10, QLatin1Char('0')); },
            QStringLiteral("report.pdf"));
        add(QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("entry x"), QStringLiteral("notes.txt"), 0);
        ReportWindow window;
        QVector<int> shown;
        // Keeps the row count the table has after every model reset.
        connect(window.reportModel, &QAbstractItemModel::modelReset, this,
                [&] { shown.append(row_count(window.reportTable)); });
        // Registered so the spy can store found's QVector<qint64> argument.
        qRegisterMetaType<QVector<qint64>>();
        QSignalSpy reported(window.findChild<ReportFilter *>(), &ReportFilter::found);
        // Typing starts the searches "p", "pd" and "pdf", each matching the 20000 entries; "notes"
        // then replaces them whether or not they have finished.
        QTest::keyClicks(window.searchField, QStringLiteral("pdf"));  // every entry but one
        window.searchField->setText(QStringLiteral("notes"));
        // The filter takes the searches one after the other and reports them in that order: once
        // the latest has reported, every overtaken one that reported at all has arrived too.
        QTRY_VERIFY(!reported.isEmpty() && reported.last().at(1).value<QVector<qint64>>().size() == 1);
        QCOMPARE(column(window.reportTable, 1), QStringList({QStringLiteral("entry x")}));
        // No reset may ever have shown the 20000 rows of an overtaken search.
        QVERIFY2(!shown.contains(20000), qPrintable(QStringLiteral("rows shown: %1").arg(shown.size())));
        window.searchField->clear();
        // Cleared, all 20001 rows show at once.
        QCOMPARE(row_count(window.reportTable), 20001);
    }

    // Entries removed by another program after the report opened leave the report, also from
    // the rows a search kept; nothing is made up in their place.
    void entriesRemovedElsewhereLeaveTheReport()
    {
        // Minutes run from 00 to 09 with i as the microseconds, so every entry has its own time
        // and entry 599 is the latest.
        add_entries(600, [](int i) -> QString {
            return QStringLiteral("2024-03-04 10:%1:00").arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                + QStringLiteral(".%1").arg(i, 6, 10, QLatin1Char('0'));
        });
        ReportWindow window;
        QCOMPARE(text(window.reportTable, 0, 1), QStringLiteral("entry 599"));
        // A second connection to the same database file deletes two entries after the window has
        // read the log; entry 598 is among those the search would find.
        Connection other(Database::path(), {});
        other.run(QStringLiteral("DELETE FROM \"log\" WHERE \"title\" IN ('entry 3', 'entry 598')"));
        window.searchField->setText(QStringLiteral("entry 59"));  // entry 59, 590 to 599
        QTRY_COMPARE(column(window.reportTable, 1),
                     QStringList({QStringLiteral("entry 599"), QStringLiteral("entry 597"), QStringLiteral("entry 596"),
                                  QStringLiteral("entry 595"), QStringLiteral("entry 594"), QStringLiteral("entry 593"),
                                  QStringLiteral("entry 592"), QStringLiteral("entry 591"), QStringLiteral("entry 590"),
                                  QStringLiteral("entry 59")}));
        window.searchField->clear();
        QCOMPARE(text(window.reportTable, 599, 1), QString());  // short: nothing made up
        // Once reloaded, 598 rows remain, in the order the query gives.
        QTRY_COMPARE(row_count(window.reportTable), 598);
        QCOMPARE(column(window.reportTable, 1), titles_by_day());
    }
};

// QTEST_MAIN supplies main(), creating the application and running every slot; the .moc include
// gives the test class its meta-object.
QTEST_MAIN(TestReportWindow)
#include "TestReportWindow.moc"
