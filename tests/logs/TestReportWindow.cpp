/*
 * Tests ReportWindow: its static helpers formatFileSize, destinationOf and actionOf, run through
 * data tables, and the window built over the "log" table. The window tests cover layout, loading
 * and sort order, handling of odd stored values, the search filter, double-click opening a
 * destination folder, MainForm::showReportWindow opening new windows, and the error shown when the
 * log cannot be read. initTestCase puts MessageBox into testing mode so messages are recorded
 * instead of shown. It also installs an open-URL hook that appends each URL to opened instead of
 * launching anything. init clears the database, the recorded messages and opened before every
 * test.
 */
#include "TestEnvironment.h"

#include "app/MainForm.h"
#include "logs/ReportWindow.h"
#include "store/Database.h"
#include "ui/MessageBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

namespace {

// Stores an entry exactly as given, also values the program itself never writes.
void add(const QVariant &timestamp, const QString &title, const QString &message, const QVariant &file_size)
{
    // Inserts through plain SQL rather than Log::create, so a timestamp or size may be any text or
    // number.
    Database::connection().run(
        QStringLiteral("INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") VALUES (?, ?, ?, ?)"),
        {timestamp, title, message, file_size});
}

// Joins each row's cells with '|' so a whole row can be compared as one string.
QStringList rows(const QTableWidget *table)
{
    QStringList result;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

void doubleClick(QTableWidget *table, int row, int column)
{
    // visualItemRect gives viewport coordinates, so the events go to the viewport and the cell has
    // to be on screen.
    const QRect cell = table->visualItemRect(table->item(row, column));
    // The sequence a real double-click delivers: press, release, double-click, release.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

}  // namespace

class TestReportWindow : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Every URL the window asks to open, in order.
    QList<QUrl> opened;

    // Sizes 1536 and 1048576 show as 1.50 KB and 1.00 MB. The two 2024-03-04 stamps differ only
    // below the day, which checks ordering within a day.
    void addTypicalEntries()
    {
        add(QStringLiteral("2024-03-04 10:15:30.123456"), QStringLiteral("File Sorted"),
            QStringLiteral("Attempting to sort file: /home/me/Desktop/Report.PDF"), 1536);
        add(QStringLiteral("2024-03-04 10:15:31.000200"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Successfully moved /home/me/Desktop/Report.PDF to /srv/Sort/Documents/Report.PDF"), 0);
        add(QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Failed to move /home/me/Desktop/b.txt to /srv/Sort/b.txt. Error: denied"), 0);
        add(QStringLiteral("2024-03-03 23:59:59.999999"), QStringLiteral("Imported"), QStringLiteral("notes.pdf checked"),
            1048576);
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTesting(true);
        ReportWindow::setOpenUrlHook([this](const QUrl &url) { opened.append(url); });
    }

    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        opened.clear();
    }

    // The size is divided by 1024 while it stays at or above 1024, up to YB, and is then printed
    // with two decimals. For example, 1536/1024 = 1.5 gives "1.50 KB". 1048575/1024 = 1023.999
    // stays in KB and rounds to "1024.00 KB". 1e30/1024^8 ≈ 827180.61 gives YB, because no larger
    // unit exists.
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

    // Only a message that starts with "Successfully moved" counts as a Move, and the match is case
    // sensitive. Its destination is the text after the last " to ", so "/srv/up to date/b.pdf"
    // yields "date/b.pdf". Without any " to ", the whole message is the destination. Every other
    // message gives "N/A" and "Other".
    void destinations_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("action");
        QTest::newRow("move") << "Successfully moved C:\\Users\\me\\Desktop\\a.pdf to C:\\Sort\\Documents\\a.pdf"
                              << "C:\\Sort\\Documents\\a.pdf" << "Move";
        QTest::newRow("last \" to \"") << "Successfully moved /a/b.pdf to /srv/up to date/b.pdf"
                                       << "date/b.pdf" << "Move";
        QTest::newRow("no \" to \"") << "Successfully moved it somewhere" << "Successfully moved it somewhere" << "Move";
        QTest::newRow("failed move") << "Failed to move /a/b.pdf to /srv/b.pdf. Error: denied" << "N/A" << "Other";
        QTest::newRow("capital Moved") << "Moved /a/b.pdf to /srv/b.pdf" << "N/A" << "Other";
        QTest::newRow("sorted entry") << "Attempting to sort file: /a/b.pdf" << "N/A" << "Other";
        QTest::newRow("empty") << "" << "N/A" << "Other";
    }

    void destinations()
    {
        QFETCH(QString, message);
        QFETCH(QString, destination);
        QFETCH(QString, action);
        QCOMPARE(ReportWindow::destinationOf(message), destination);
        QCOMPARE(ReportWindow::actionOf(message), action);
    }

    // The window has a parent but stays modeless. The search field sits above the table, and all
    // five columns stretch. Rows are selected whole, and cells cannot be edited.
    void windowLayout()
    {
        MainForm main;
        ReportWindow window(&main);
        QCOMPARE(window.parentWidget(), &main);
        QCOMPARE(window.windowTitle(), QStringLiteral("Ultimate File Movement Report"));
        QCOMPARE(window.geometry(), QRect(100, 100, 1200, 700));
        QVERIFY(!window.isModal());
        QCOMPARE(window.searchField->placeholderText(), QStringLiteral("Search by file name or destination..."));
        auto *layout = qobject_cast<QVBoxLayout *>(window.layout());
        QVERIFY(layout);
        QCOMPARE(layout->itemAt(0)->widget(), window.searchField);
        QCOMPARE(layout->itemAt(1)->widget(), window.reportTable);
        QTableWidget *table = window.reportTable;
        QCOMPARE(table->columnCount(), 5);
        const QStringList headers = {"Date", "File Name", "File Size", "Destination Path", "Action Type"};
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(table->horizontalHeaderItem(column)->text(), headers[column]);
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Stretch);
        }
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void emptyLogGivesEmptyTable()
    {
        ReportWindow window;
        QCOMPARE(window.reportTable->rowCount(), 0);
        // Filtering an empty table must neither fail nor raise a message.
        QTest::keyClicks(window.searchField, QStringLiteral("pdf"));
        QCOMPARE(window.reportTable->rowCount(), 0);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Latest day first, then the full timestamp, latest first.
    void rowsComeFromTheProgramDatabase()
    {
        addTypicalEntries();
        ReportWindow window;
        QCOMPARE(rows(window.reportTable),
                 QStringList({
                     "2024-03-05|File Sorting Activity|0.00 bytes|N/A|Other",
                     "2024-03-04|File Sorting Activity|0.00 bytes|/srv/Sort/Documents/Report.PDF|Move",
                     "2024-03-04|File Sorted|1.50 KB|N/A|Other",
                     "2024-03-03|Imported|1.00 MB|N/A|Other",
                 }));
        // fullReportData keeps each message in display order; index 1 is the move shown in the
        // second row.
        QCOMPARE(window.fullReportData.size(), 4);
        QCOMPARE(window.fullReportData[1].message,
                 QStringLiteral("Successfully moved /home/me/Desktop/Report.PDF to /srv/Sort/Documents/Report.PDF"));
    }

    // A timestamp that is no date-time gives an empty day; a size that is no number counts as 0.
    void oddStoredValues()
    {
        // "yesterday" gives an empty day and sorts last, and the text "big" counts as 0 bytes. On
        // 2024-03-04, the full value "2024-03-04 10:00:00" ranks above the bare "2024-03-04". The
        // size 1.5e30 is 1.5 × 827180.61 ≈ 1240770.92 YB.
        add(QStringLiteral("yesterday"), QStringLiteral("Odd time"), QStringLiteral("m"), 2048);
        add(QStringLiteral("2024-03-04 10:00:00"), QStringLiteral("Odd size"), QStringLiteral("m"), QStringLiteral("big"));
        add(QStringLiteral("2024-03-04"), QStringLiteral("Bare date"), QStringLiteral("m"), 1.5e30);
        ReportWindow window;
        QCOMPARE(rows(window.reportTable), QStringList({
                                               "2024-03-04|Odd size|0.00 bytes|N/A|Other",
                                               "2024-03-04|Bare date|1240770.92 YB|N/A|Other",
                                               "|Odd time|2.00 KB|N/A|Other",
                                           }));
    }

    void searchIgnoresCase()
    {
        addTypicalEntries();
        ReportWindow window;
        // keyClicks types one character at a time, so the filter is applied on each keystroke.
        // "PDF" matches Report.PDF and notes.pdf in any case, and leaves out the b.txt entry.
        QTest::keyClicks(window.searchField, QStringLiteral("PDF"));
        QCOMPARE(rows(window.reportTable),
                 QStringList({
                     "2024-03-04|File Sorting Activity|0.00 bytes|/srv/Sort/Documents/Report.PDF|Move",
                     "2024-03-04|File Sorted|1.50 KB|N/A|Other",
                     "2024-03-03|Imported|1.00 MB|N/A|Other",
                 }));
        window.searchField->setText(QStringLiteral("sorted"));  // title only, any case
        QCOMPARE(rows(window.reportTable), QStringList({"2024-03-04|File Sorted|1.50 KB|N/A|Other"}));
        window.searchField->setText(QStringLiteral("srv/sort/DOCUMENTS"));  // destination inside the message
        QCOMPARE(window.reportTable->rowCount(), 1);
        window.searchField->setText(QStringLiteral("2024-03-05"));  // the day is not searched
        QCOMPARE(window.reportTable->rowCount(), 0);
        window.searchField->clear();
        QCOMPARE(window.reportTable->rowCount(), 4);
        // Filtering only hides rows; all four loaded entries remain in fullReportData.
        QCOMPARE(window.fullReportData.size(), 4);
    }

    void doubleClickOpensTheFolderOnce()
    {
        addTypicalEntries();
        // "Successfully moved nowhere" has no " to ", so its destination is the whole message,
        // which names no folder.
        add(QStringLiteral("2024-03-02 09:00:00"), QStringLiteral("File Sorting Activity"),
            QStringLiteral("Successfully moved nowhere"), 0);
        ReportWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The filter is applied many times before the double-click. The test then expects exactly
        // one opened URL for one double-click.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(window.searchField, QStringLiteral("Report"));
            for (int j = 0; j < 6; ++j)
                QTest::keyClick(window.searchField, Qt::Key_Backspace);
        }
        QCOMPARE(window.reportTable->rowCount(), 5);

        // Row 1 is the move. Its destination /srv/Sort/Documents/Report.PDF opens its parent
        // folder, /srv/Sort/Documents.
        doubleClick(window.reportTable, 1, 3);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/srv/Sort/Documents"))}));

        opened.clear();
        for (int column : {0, 1, 2, 4})
            doubleClick(window.reportTable, 1, column);  // other columns of the move
        doubleClick(window.reportTable, 0, 3);           // N/A
        // Row 4 is the 2024-03-02 entry, the oldest, so it is the last row.
        doubleClick(window.reportTable, 4, 3);           // a destination without any folder
        QCOMPARE(window.reportTable->item(4, 3)->text(), QStringLiteral("Successfully moved nowhere"));
        QVERIFY(opened.isEmpty());
    }

    // Each use opens another modeless window, loaded afresh; the earlier one stays open. A
    // closed window is freed with the rows it read, and the main window's field then holds null.
    void eachUseOpensANewWindow()
    {
        MainForm main;
        addTypicalEntries();
        main.showReportWindow();
        QPointer<ReportWindow> first = main.reportWindow;
        QVERIFY(first);
        add(QStringLiteral("2024-03-06 12:00:00"), QStringLiteral("Later"), QStringLiteral("m"), 0);
        main.showReportWindow();
        QPointer<ReportWindow> second = main.reportWindow;
        QVERIFY(second && second != first);
        QCOMPARE(main.findChildren<ReportWindow *>().size(), 2);
        QVERIFY(first->isVisible() && second->isVisible());
        QVERIFY(!second->isModal());
        QCOMPARE(second->parentWidget(), &main);
        QCOMPARE(first->reportTable->rowCount(), 4);
        QCOMPARE(second->reportTable->rowCount(), 5);
        first->close();
        QVERIFY(!first->isVisible() && second->isVisible());
        // A closed window is not deleted at once, so QTRY_VERIFY runs the event loop until the
        // QPointer turns null.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(main.reportWindow.data(), second.data());
        second->close();
        QTRY_VERIFY(second.isNull());
        QVERIFY(main.reportWindow.isNull());
        QVERIFY(main.findChildren<ReportWindow *>().isEmpty());
    }

    void unreadableLogIsReported()
    {
        MainForm main;
        // With the table gone, the window constructed next fails to load. The tables are recreated
        // right after so the database works again.
        Database::connection().run(QStringLiteral("DROP TABLE \"log\""));
        ReportWindow window(&main);
        Database::open_and_create_tables();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().parent, &main);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Ultimate File Movement Report"));
        // The message starts with a fixed prefix followed by the database error, here the
        // missing-table text. qPrintable prints the whole message if the check fails.
        QVERIFY2(MessageBox::last().text.startsWith(QLatin1String("Cannot read the activity log: "))
                     && MessageBox::last().text.contains(QLatin1String("no such table")),
                 qPrintable(MessageBox::last().text));
        // A failed load leaves the table empty.
        QCOMPARE(window.reportTable->rowCount(), 0);
    }
};

QTEST_MAIN(TestReportWindow)
#include "TestReportWindow.moc"
