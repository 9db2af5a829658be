#include "suite/ThemeStyle.h"

#include <QtTest>

// The colours read from a theme and the rules added to it.
class TestThemeStyle : public QObject
{
    Q_OBJECT

private slots:
    void colours_data()
    {
        QTest::addColumn<QString>("style_sheet");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("contrast");
        QTest::newRow("dark, case kept") << "QWidget { background-color: #2B2B2B; color: #EEEEEE; }"
                                         << "#2B2B2B"
                                         << "#FFFFFF";
        QTest::newRow("just above half: light") << "QWidget{background-color:#808080;}"
                                                << "#808080"
                                                << "#000000";
        QTest::newRow("just below half: dark") << "QWidget{background-color:#7F7F7F;}"
                                               << "#7F7F7F"
                                               << "#FFFFFF";
        QTest::newRow("blank before the semicolon") << "qwidget { BACKGROUND-COLOR : #ffffff ; }"
                                                    << "#FFFFFF"
                                                    << "#000000";
        QTest::newRow("not the first declaration") << "QWidget { color: #000; background-color: #FFF; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        QTest::newRow("a colour name") << "QWidget { background-color: white; }"
                                       << "#FFFFFF"
                                       << "#000000";
        QTest::newRow("eight digits") << "QWidget { background-color: #FF000000; }"
                                      << "#FFFFFF"
                                      << "#000000";
        QTest::newRow("three digits as CSS reads them") << "QWidget { background-color: #FFF; }"
                                                        << "#FFF"
                                                        << "#000000";
        QTest::newRow("three dark digits") << "QWidget { background-color: #123; }"
                                           << "#123"
                                           << "#FFFFFF";
        QTest::newRow("four digits are no colour") << "QWidget { background-color: #0000; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        QTest::newRow("five digits are no colour") << "QWidget { background-color: #00000; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        QTest::newRow("no QWidget block") << "QPushButton { background-color: #000000; }"
                                          << "#FFFFFF"
                                          << "#000000";
        QTest::newRow("first match anywhere")
            << "QLabel{} QWidget {background-color: #000000;} QWidget {background-color: #FFFFFF;}"
            << "#000000"
            << "#FFFFFF";
    }

    void colours()
    {
        QFETCH(QString, style_sheet);
        QFETCH(QString, background);
        QFETCH(QString, contrast);
        QCOMPARE(ThemeStyle::background_color(style_sheet), background);
        QCOMPARE(ThemeStyle::is_light_theme(background), contrast == QLatin1String("#000000"));
    }

    // Every url(...) goes, however it is written: no style sheet makes the program open a file.
    void urlsRemoved_data()
    {
        QTest::addColumn<QString>("style_sheet");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("removed");
        QTest::newRow("none") << "QWidget { color: #FFF; }"
                              << "QWidget { color: #FFF; }" << 0;
        QTest::newRow("a local file") << "QWidget { image: url(/etc/passwd); }"
                                      << "QWidget { image: ; }" << 1;
        QTest::newRow("quoted, with a parenthesis, capitals")
            << "QLabel { border-image: URL( \"/tmp/a b).png\" ) 0 0; background: url('x') red; }"
            << "QLabel { border-image:  0 0; background:  red; }" << 2;
        QTest::newRow("escaped letters") << "QLabel { image: \\75 rl(/dev/fifo); qproperty-icon: u\\rl(/x); }"
                                         << "QLabel { image: ; qproperty-icon: ; }" << 2;
        QTest::newRow("six-digit escape") << "QLabel { image: \\000055RL(/x) }"
                                          << "QLabel { image:  }" << 1;
        QTest::newRow("never closed") << "QLabel { image: url(/dev/fifo"
                                      << "QLabel { image: " << 1;
        QTest::newRow("an escaped parenthesis") << "QLabel { image: url(/a\\)b); color: red; }"
                                                << "QLabel { image: ; color: red; }" << 1;
    }

    void urlsRemoved()
    {
        QFETCH(QString, style_sheet);
        QFETCH(QString, kept);
        QFETCH(int, removed);
        int count = -1;
        QCOMPARE(ThemeStyle::without_urls(style_sheet, &count), kept);
        QCOMPARE(count, removed);
    }

    void addedRulesFollowTheSheet()
    {
        const QString sheet = QStringLiteral("QWidget { background-color: #2B2B2B; color: #EEEEEE; }");
        const QString s12(12, QLatin1Char(' '));
        const QString s16(16, QLatin1Char(' '));
        const QString expected = sheet + QStringLiteral("\n") + s12
            + QStringLiteral("QHeaderView::section, QTabBar::tab, QToolBar::item {\n") + s16
            + QStringLiteral("background-color: #2B2B2B;\n") + s16 + QStringLiteral("color: #FFFFFF;\n") + s16
            + QStringLiteral("border: 1px solid #FFFFFF;\n") + s16 + QStringLiteral("padding: 4px;\n") + s12
            + QStringLiteral("}\n") + s12 + QStringLiteral("QToolBar {\n") + s16 + QStringLiteral("border: none;\n")
            + s12 + QStringLiteral("}\n") + s12 + QStringLiteral("QToolButton {\n") + s16
            + QStringLiteral("border: 1px solid #FFFFFF;\n") + s16 + QStringLiteral("padding: 2px;\n") + s12
            + QStringLiteral("}\n") + s12;
        QCOMPARE(ThemeStyle::with_contrast_rules(sheet), expected);
    }
};

QTEST_GUILESS_MAIN(TestThemeStyle)
#include "TestThemeStyle.moc"
