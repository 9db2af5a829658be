#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "store/Connection.h"
#include "suite/SuiteDatabase.h"
#include "suite/ThemeStyle.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The theme box of the main window and the styling it applies, from themes stored in the suite
// database.
class TestThemes : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QStringList lines;

    static const QString dark() { return QStringLiteral("QWidget { background-color: #2B2B2B; color: #EEEEEE; }"); }
    static const QString light() { return QStringLiteral("QWidget{background-color:#FAFAFA;}"); }

private slots:
    void initTestCase()
    {
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            lines << QString::fromLatin1(DiagnosticLog::level_name(level)) + QLatin1Char(' ') + message;
        });
    }

    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        TestEnvironment::remove_tree(Locations::db_dir());
        SuiteDatabase::check_and_initialize_db();
        SuiteDatabase::open()->run(
            QStringLiteral("INSERT INTO themes VALUES (701, 7, 'Dark', ?, 1), (702, 7, 'Light', ?, 1), "
                           "(703, 7, 'Retired', 'x', 0), (301, 3, 'Theirs', 'x', 1)"),
            {dark(), light()});
        lines.clear();
    }

    // Filled once, in name order after "Default", and connected after filling: the start is
    // unthemed, and the box says so.
    void boxFilledWithoutApplying()
    {
        MainForm window;
        QCOMPARE(WindowParts::theme_box(window)->count(), 3);
        QCOMPARE(WindowParts::theme_box(window)->itemText(0), QStringLiteral("Default"));
        QCOMPARE(WindowParts::theme_box(window)->itemText(1), QStringLiteral("Dark"));
        QCOMPARE(WindowParts::theme_box(window)->itemText(2), QStringLiteral("Light"));
        QCOMPARE(WindowParts::theme_box(window)->currentText(), QStringLiteral("Default"));
        QCOMPARE(WindowParts::theme_box(window)->accessibleName(), QStringLiteral("Theme"));
        QCOMPARE(window.styleSheet(), QString());
        QCOMPARE(WindowParts::toolbar(window)->widgetForAction(WindowParts::toolbar(window)->actions().last()),
                 WindowParts::theme_box(window));
    }

    // A, then B, then A again: each replaces the one before, with nothing of B left; "Default"
    // takes every theme away.
    void pickingThemes()
    {
        MainForm window;
        WindowParts::theme_box(window)->setCurrentIndex(2);
        QCOMPARE(window.styleSheet(), ThemeStyle::with_contrast_rules(light()));
        QVERIFY(window.styleSheet().contains(QStringLiteral("color: #000000;")));
        WindowParts::theme_box(window)->setCurrentIndex(1);
        QCOMPARE(window.styleSheet(), ThemeStyle::with_contrast_rules(dark()));
        QVERIFY(!window.styleSheet().contains(QStringLiteral("#FAFAFA")));
        QCOMPARE(
            lines.filter(QStringLiteral("theme applied")),
            QStringList({QStringLiteral("INFO Light theme applied."), QStringLiteral("INFO Dark theme applied.")}));
        WindowParts::theme_box(window)->setCurrentIndex(1);  // the current entry again: nothing happens
        QCOMPARE(lines.filter(QStringLiteral("theme applied")).size(), 2);
        WindowParts::theme_box(window)->setCurrentIndex(0);
        QCOMPARE(window.styleSheet(), QString());
        QCOMPARE(lines.last(), QStringLiteral("INFO Default theme applied."));
    }

    // Deactivated after the box was filled: reported, and the window keeps its look, which the
    // box names again.
    void themeGoneMeanwhile_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("named");
        QTest::newRow("after Light") << 2 << "Light";
        QTest::newRow("unthemed") << 0 << "Default";
    }

    void themeGoneMeanwhile()
    {
        QFETCH(int, before);
        QFETCH(QString, named);
        MainForm window;
        WindowParts::theme_box(window)->setCurrentIndex(before);
        const QString applied = window.styleSheet();
        SuiteDatabase::open()->run(QStringLiteral("UPDATE themes SET IsActive = 0 WHERE Name = 'Dark'"));
        WindowParts::theme_box(window)->setCurrentIndex(1);
        QCOMPARE(lines.last(), QStringLiteral("INFO Theme not found."));
        QCOMPARE(window.styleSheet(), applied);
        QCOMPARE(WindowParts::theme_box(window)->currentText(), named);
    }

    // A theme that points at a file: applied without the reference, told in one INFO line.
    void themeWithUrlsOpensNothing()
    {
        SuiteDatabase::open()->run(QStringLiteral("UPDATE themes SET CSSContent = ? WHERE Name = 'Light'"),
                                   {QString(light()
                                            + QStringLiteral(" QLabel { image: url(/etc/passwd); } QPushButton { "
                                                             "border-image: url(\"fifo\") 0; }"))});
        MainForm window;
        WindowParts::theme_box(window)->setCurrentIndex(2);
        QCOMPARE(window.styleSheet(),
                 ThemeStyle::with_contrast_rules(
                     light() + QStringLiteral(" QLabel { image: ; } QPushButton { border-image:  0; }")));
        QCOMPARE(lines.filter(QStringLiteral("url(")),
                 QStringList{
                     QStringLiteral("INFO Theme Light: 2 url(...) reference(s) removed; a theme may not open files.")});
    }

    // References that appear only where others were taken out, and one written with an escape,
    // point at a FIFO that nothing writes to: Qt would wait to read it for good. The window is
    // themed, shown and painted.
    void themeWithJoinedUrlsOpensNothing()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString fifo = folder.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        SuiteDatabase::open()->run(
            QStringLiteral("UPDATE themes SET CSSContent = ? WHERE Name = 'Light'"),
            {QString(light()
                     + QStringLiteral(" QWidget { background-image: uurl(x)rl(%1); } QLabel { image: \\75rl(%1); }")
                           .arg(fifo))});
        MainForm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowParts::theme_box(window)->setCurrentIndex(2);
        QVERIFY(!window.grab().isNull());
        QCOMPARE(window.styleSheet(),
                 ThemeStyle::with_contrast_rules(
                     light() + QStringLiteral(" QWidget { background-image: ; } QLabel { image: ; }")));
        QCOMPARE(lines.filter(QStringLiteral("url(")),
                 QStringList{
                     QStringLiteral("INFO Theme Light: 3 url(...) reference(s) removed; a theme may not open files.")});
#else
        QSKIP("FIFOs belong to POSIX systems");
#endif
    }

    void emptyCatalogue()
    {
        SuiteDatabase::open()->run(QStringLiteral("DELETE FROM themes"));
        MainForm window;
        QCOMPARE(WindowParts::theme_box(window)->count(), 1);
        QCOMPARE(WindowParts::theme_box(window)->currentText(), QStringLiteral("Default"));
    }

    // A damaged suite database leaves the box empty and the window working.
    void suiteDatabaseUnreadable()
    {
        TestEnvironment::remove_tree(Locations::db_dir());
        TestEnvironment::write_file(Locations::suite_database_file(), QByteArray(4096, 'x'));
        MainForm window;
        QCOMPARE(WindowParts::theme_box(window)->count(), 1);
        QCOMPARE(lines.filter(QStringLiteral("ERROR Suite database: reading the theme names failed: ")).size(), 1);
        WindowParts::theme_box(window)->apply_theme(QStringLiteral("Dark"));
        QCOMPARE(window.styleSheet(), QString());
    }
};

QTEST_MAIN(TestThemes)
#include "TestThemes.moc"
