// Texts too long for their cell are cut in the middle, and such a cell shows its whole text as a
// tooltip: in a plain table, and in the three tables that list paths.
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "logs/ReportWindow.h"
#include "mainwindow/MainForm.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "ui/ElidedTextDelegate.h"

#include <QHelpEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

namespace {

// Long enough that a 120-pixel column cuts it, while a 1300-pixel column shows it whole.
const QString long_path = QStringLiteral("/home/user/Documents/Projects/2026/Quarterly Reports/Finance/Archive/"
                                         "A Folder Name That Goes On And On/report-final-v3.pdf");

// Scans row by row and returns the first cell whose display text equals `text` exactly, or an
// invalid index. A cut cell is therefore found by its model text, not by what is drawn.
QModelIndex cell_showing(const QAbstractItemModel *model, const QString &text)
{
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString() == text)
                return model->index(row, column);
    return QModelIndex();
}

// The tooltip that a pause of the mouse over the cell showing `text` brings up; empty for none.
QString tooltip_over(QAbstractItemView *view, const QString &text)
{
    QToolTip::hideText();
    // If an earlier tooltip stays up, a marker text is returned instead, so the caller's
    // comparison fails instead of reading the old tooltip.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(an earlier tooltip stays)");
    const QModelIndex index = cell_showing(view->model(), text);
    if (!index.isValid())
        return QStringLiteral("(no cell shows %1)").arg(text);
    const QPoint centre = view->visualRect(index).center();
    // visualRect is in viewport coordinates, so the event carries the centre as both the local and
    // the mapped global position, as a mouse pause there would.
    QHelpEvent event(QEvent::ToolTip, centre, view->viewport()->mapToGlobal(centre));
    QApplication::sendEvent(view->viewport(), &event);
    // Empty when the delegate showed no tooltip for that cell.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class TestElidedTextDelegate : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // Rules and logs from earlier rows would add cells to the tables being searched.
    void init() { TestEnvironment::clear_database(); }

    // The same cell, wide enough and then too narrow.
    void tooltipOnlyWhenCut()
    {
        QTableWidget table(1, 1);
        ElidedTextDelegate::install(&table);
        // install is expected to switch the table to middle elision.
        QCOMPARE(table.textElideMode(), Qt::ElideMiddle);
        table.setItem(0, 0, new QTableWidgetItem(long_path));
        table.resize(1400, 200);
        table.setColumnWidth(0, 1300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // At 1300 pixels the whole path fits, so no tooltip appears.
        QCOMPARE(tooltip_over(&table, long_path), QString());
        table.setColumnWidth(0, 120);
        QCOMPARE(tooltip_over(&table, long_path), long_path);
    }

    void tablesOfPaths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("cut");    // a cell too long for its column
        QTest::addColumn<QString>("whole");  // a cell that fits
        const QString moved =
            QStringLiteral("Successfully moved /home/user/Desktop/report-final-v3.pdf to ") + long_path;
        // Each row pairs a cut cell with a short cell in the same table, which must bring up no
        // tooltip.
        QTest::newRow("Rules tab, Destination") << "rules" << long_path << "pdf";
        QTest::newRow("Log tab, Message") << "log" << moved << "File Sorting Activity";
        QTest::newRow("report, Destination Path") << "report" << long_path << "Move";
    }

    void tablesOfPaths()
    {
        QFETCH(QString, table);
        QFETCH(QString, cut);
        QFETCH(QString, whole);
        // The rule and the log entry exist before the window is built, so its tables list them.
        SortingRule::create(QStringLiteral("report"), QStringLiteral("pdf"), long_path, 1);
        Log::create(QStringLiteral("File Sorting Activity"),
                    QStringLiteral("Successfully moved /home/user/Desktop/report-final-v3.pdf to ") + long_path);
        MainForm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAbstractItemView *view = WindowParts::rules_table(window);
        if (table == QStringLiteral("log")) {
            // The log table is checked with its tab made current.
            WindowParts::tabs(window)->setCurrentIndex(1);
            view = WindowParts::log_tab(window);
        } else if (table == QStringLiteral("report")) {
            // The report window opens through its action; its table holds the rule's destination
            // path.
            WindowParts::trigger(window, QStringLiteral("showReportWindow"));
            auto *report = WindowParts::find<ReportWindow>(window);
            QVERIFY(QTest::qWaitForWindowExposed(report));
            view = report->reportTable;
        }
        QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(tooltip_over(view, cut), cut);
        QCOMPARE(tooltip_over(view, whole), QString());
    }
};

QTEST_MAIN(TestElidedTextDelegate)

#include "TestElidedTextDelegate.moc"
