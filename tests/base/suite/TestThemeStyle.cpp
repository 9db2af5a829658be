/*
 * Tests ThemeStyle: the background colour read from a sheet and whether it counts as light, the
 * removal of every url(...) reference from a sheet, and the rules appended to a sheet. The colour
 * cases cover the first QWidget block, letter case, spacing, hex lengths and the fallback to
 * #FFFFFF. The url cases cover quoting, CSS escapes, references that join up again once an inner
 * one is removed, and sheets held inside a quoted string. unescaped and reads_url model how Qt
 * would read escaped text. noUrlSurvives feeds without_urls 20000 random sheets and checks the
 * result against that model at several depths of escaping.
 */
#include "suite/ThemeStyle.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <cctype>

// The colours read from a theme and the rules added to it.
class TestThemeStyle : public QObject
{
    Q_OBJECT

    // What Qt makes of a sheet before it reads a function name: every hex escape (one to six
    // digits, a code up to FFFF) turned into its character, then every backslash dropped with the
    // character after it kept. CSS itself also takes a blank after a hex escape as part of it.
    static QString unescaped(QString text, bool blank_ends_escape)
    {
        // When an escape is replaced by one character, i then points at that character and the
        // loop steps past it, so a backslash made by an escape is not read again in this pass; the
        // second pass treats it as an ordinary backslash.
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('\\'))
                continue;
            // Counts up to six hex digits after the backslash, stopping at the end of the text.
            int digits = 0;
            while (i + 1 + digits < text.size() && digits < 6 && isxdigit(text.at(i + 1 + digits).toLatin1()))
                ++digits;
            // A backslash with no hex digit after it is left for the second pass.
            if (digits == 0)
                continue;
            const uint code = text.mid(i + 1, digits).toUInt(nullptr, 16);
            if (code > 0xFFFF)  // left as it is
                continue;
            // For example, "\75 rl(" comes out as "u rl(" when a blank does not end the escape,
            // and as "url(" when it does. reads_url tries both readings.
            int length = 1 + digits;
            if (blank_ends_escape && i + length < text.size() && text.at(i + length).isSpace())
                ++length;
            // The whole escape, and its blank when one is taken, becomes the one character it
            // codes.
            text.replace(i, length, QChar(code));
        }
        QString kept;
        for (int i = 0; i < text.size(); ++i) {
            // A backslash before another character is dropped and that character kept as it is, so
            // a doubled backslash leaves one. A backslash at the very end is kept.
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            kept += text.at(i);
        }
        return kept;
    }

    // Whether Qt would read a url reference in the sheet, or in a sheet one to three levels of
    // escaping down (set through a string of it).
    static bool reads_url(const QString &sheet)
    {
        // Matches "url" followed by optional blanks and an opening parenthesis, in any letter
        // case, anywhere in the text.
        static const QRegularExpression url(QStringLiteral("url\\s*\\("), QRegularExpression::CaseInsensitiveOption);
        QStringList texts{sheet};
        // Each text yields two unescaped versions, one for each blank rule, so the depths check 1,
        // 2, 4 and 8 texts: 15 in all.
        for (int depth = 0; depth <= 3; ++depth) {
            QStringList deeper;
            for (const QString &text : texts) {
                if (url.match(text).hasMatch())
                    return true;
                deeper << unescaped(text, false) << unescaped(text, true);
            }
            texts = deeper;
        }
        return false;
    }

private slots:
    void colours_data()
    {
        QTest::addColumn<QString>("style_sheet");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("contrast");
        // Expected values: the background as the function should return it, then the contrast
        // colour, where #000000 means the background counts as light.
        QTest::newRow("dark, case kept") << "QWidget { background-color: #2B2B2B; color: #EEEEEE; }"
                                         << "#2B2B2B"
                                         << "#FFFFFF";
        // #808080 counts as light and #7F7F7F just below it as dark, so the boundary lies between
        // these two greys.
        QTest::newRow("just above half: light") << "QWidget{background-color:#808080;}"
                                                << "#808080"
                                                << "#000000";
        QTest::newRow("just below half: dark") << "QWidget{background-color:#7F7F7F;}"
                                               << "#7F7F7F"
                                               << "#FFFFFF";
        // The selector and the property match in any letter case, blanks around the colon and the
        // semicolon are allowed, and a six-digit value comes back in capitals.
        QTest::newRow("blank before the semicolon") << "qwidget { BACKGROUND-COLOR : #ffffff ; }"
                                                    << "#FFFFFF"
                                                    << "#000000";
        QTest::newRow("not the first declaration") << "QWidget { color: #000; background-color: #FFF; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        QTest::newRow("a colour name") << "QWidget { background-color: white; }"
                                       << "#FFFFFF"
                                       << "#000000";
        // Eight hex digits are not taken as the colour, so the result is the #FFFFFF fallback.
        QTest::newRow("eight digits") << "QWidget { background-color: #FF000000; }"
                                      << "#FFFFFF"
                                      << "#000000";
        // A three-digit value comes back as written, not widened to six digits.
        QTest::newRow("three digits as CSS reads them") << "QWidget { background-color: #FFF; }"
                                                        << "#FFF"
                                                        << "#000000";
        QTest::newRow("three dark digits") << "QWidget { background-color: #123; }"
                                           << "#123"
                                           << "#FFFFFF";
        // Four and five digits are no colour, so the fallback #FFFFFF is returned.
        QTest::newRow("four digits are no colour") << "QWidget { background-color: #0000; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        QTest::newRow("five digits are no colour") << "QWidget { background-color: #00000; }"
                                                   << "#FFFFFF"
                                                   << "#000000";
        // Without a QWidget block the fallback #FFFFFF is returned.
        QTest::newRow("no QWidget block") << "QPushButton { background-color: #000000; }"
                                          << "#FFFFFF"
                                          << "#000000";
        // The first QWidget block that sets the property wins, even after an unrelated block.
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
        // The contrast column is checked by passing the returned background to is_light_theme.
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
        // The reference is removed with its contents and nothing is put in its place.
        QTest::newRow("a local file") << "QWidget { image: url(/etc/passwd); }"
                                      << "QWidget { image: ; }" << 1;
        // A ")" inside quotes does not end the reference. The blanks on either side stay, which
        // leaves two blanks in a row.
        QTest::newRow("quoted, with a parenthesis, capitals")
            << "QLabel { border-image: URL( \"/tmp/a b).png\" ) 0 0; background: url('x') red; }"
            << "QLabel { border-image:  0 0; background:  red; }" << 2;
        // One escape ends with a blank and one letter is escaped plainly; both still spell a
        // reference.
        QTest::newRow("escaped letters") << "QLabel { image: \\75 rl(/dev/fifo); qproperty-icon: u\\rl(/x); }"
                                         << "QLabel { image: ; qproperty-icon: ; }" << 2;
        // Six hex digits, the most one escape may hold, still count as a letter.
        QTest::newRow("six-digit escape") << "QLabel { image: \\000055RL(/x) }"
                                          << "QLabel { image:  }" << 1;
        // An unclosed reference is removed to the end of the text.
        QTest::newRow("never closed") << "QLabel { image: url(/dev/fifo"
                                      << "QLabel { image: " << 1;
        // An escaped ")" does not close the reference, so removal goes on to the next real one.
        QTest::newRow("an escaped parenthesis") << "QLabel { image: url(/a\\)b); color: red; }"
                                                << "QLabel { image: ; color: red; }" << 1;
        // Removing the inner url(x) joins the leftover "u" and "rl(" into a new reference, so
        // removal repeats and counts 2.
        QTest::newRow("joined where one was taken out") << "QWidget { background-image: uurl(x)rl(/path/fifo); }"
                                                        << "QWidget { background-image: ; }" << 2;
        QTest::newRow("joined twice over") << "a uuurl()rl()rl(/fifo) b"
                                           << "a  b" << 3;
        // The escape just before the reference goes with it, since left in place it would join
        // with the "l(" that follows into a new reference.
        QTest::newRow("an escape before one goes with it") << "u\\72url()l(/fifo)"
                                                           << "ul(/fifo)" << 1;
        QTest::newRow("an escaped opening parenthesis") << "QLabel { image: url\\28/fifo); }"
                                                        << "QLabel { image: ; }" << 1;
        // The model in unescaped reads the second backslash as starting an escape, so this counts
        // as a reference.
        QTest::newRow("a backslash before an escape") << "QLabel { image: u\\\\72l(/fifo); }"
                                                      << "QLabel { image: ; }" << 1;
        // Escaped backslashes turn into backslashes at the first level of unescaping, which makes
        // a second escape at the next level.
        QTest::newRow("an escaped backslash before an escape") << "QLabel { image: u\\00005c\\00005c72l(/fifo) }"
                                                               << "QLabel { image:  }" << 1;
        // The quoted value is itself a sheet one level of escaping down, so only the inner
        // reference goes and the qproperty string stays.
        QTest::newRow("within a string that sets a sheet")
            << "QLabel { qproperty-styleSheet: \"QLabel { image: u\\\\rl(/fifo) }\"; }"
            << "QLabel { qproperty-styleSheet: \"QLabel { image:  }\"; }" << 1;
        // A comment or a blank between the letters means no reference: the text is kept whole and
        // nothing is counted.
        QTest::newRow("a comment parts the letters") << "QLabel { image: u/**/rl(x); }"
                                                     << "QLabel { image: u/**/rl(x); }" << 0;
        QTest::newRow("a blank parts the letters") << "QLabel { image: u rl(x); }"
                                                   << "QLabel { image: u rl(x); }" << 0;
    }

    void urlsRemoved()
    {
        QFETCH(QString, style_sheet);
        QFETCH(QString, kept);
        QFETCH(int, removed);
        // Starting at -1 shows that without_urls writes the count even when it is zero.
        int count = -1;
        QCOMPARE(ThemeStyle::without_urls(style_sheet, &count), kept);
        QCOMPARE(count, removed);
    }

    // Whatever the sheet, what is left holds no reference that Qt would read, at any depth of
    // escaping, and taking references out again changes nothing.
    void noUrlSurvives()
    {
        // Letters of "url" in both cases, parentheses, backslashes, hex pairs, blanks, quotes, a
        // comment and a whole "url(", so random joins produce many escaped and split forms.
        const QStringList pieces{
            QStringLiteral("u"),  QStringLiteral("U"),  QStringLiteral("r"),    QStringLiteral("R"),
            QStringLiteral("l"),  QStringLiteral("L"),  QStringLiteral("("),    QStringLiteral(")"),
            QStringLiteral("\\"), QStringLiteral("75"), QStringLiteral("55"),   QStringLiteral("72"),
            QStringLiteral("4c"), QStringLiteral("6C"), QStringLiteral("28"),   QStringLiteral("5c"),
            QStringLiteral("00"), QStringLiteral(" "),  QStringLiteral("\n"),   QStringLiteral("x"),
            QStringLiteral("\""), QStringLiteral("'"),  QStringLiteral("/**/"), QStringLiteral("url(")};
        // A fixed seed makes every run try the same sheets, so a failure can be repeated.
        QRandomGenerator random(20240304);
        int with_url = 0;
        for (int round = 0; round < 20000; ++round) {
            QString sheet;
            // bounded excludes its upper bound, so each sheet has 1 to 15 pieces.
            const int length = int(random.bounded(1, 16));
            for (int i = 0; i < length; ++i)
                sheet += pieces.at(int(random.bounded(pieces.size())));
            int removed = 0;
            const QString once = ThemeStyle::without_urls(sheet, &removed);
            // On failure the message shows the input and the output.
            QVERIFY2(!reads_url(once), qPrintable(sheet + QStringLiteral(" -> ") + once));
            int again = -1;
            // A second pass must change nothing and find nothing to remove.
            QCOMPARE(ThemeStyle::without_urls(once, &again), once);
            QCOMPARE(again, 0);
            // Whenever the model sees a reference in the input, at least one removal must be
            // counted.
            if (reads_url(sheet)) {
                QVERIFY2(removed > 0, qPrintable(sheet));
                ++with_url;
            }
        }
        QVERIFY(with_url > 1000);  // the sheets tried hold many references
    }

    void addedRulesFollowTheSheet()
    {
        const QString sheet = QStringLiteral("QWidget { background-color: #2B2B2B; color: #EEEEEE; }");
        const QString s12(12, QLatin1Char(' '));
        const QString s16(16, QLatin1Char(' '));
        // The dark #2B2B2B background gets #FFFFFF for its text and borders. The rules follow the
        // sheet after one newline, each line is indented by 12 or 16 spaces, and the result ends
        // with a newline and 12 spaces.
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

// Runs the slots under a core application without a GUI. The moc include follows because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestThemeStyle)
#include "TestThemeStyle.moc"
