/*
 * Checks WildcardPattern, which decides whether a file name matches an ignore pattern, using Qt's
 * wildcard-to-expression conversion as the reference meaning. Fixed rows cover sets, ranges,
 * negation, case folding, and characters that are special in regular expressions. Invalid rows
 * must leave the pattern unusable, so it matches nothing. A seeded random run then compares
 * validity and match results with Qt's case-insensitive expression for 20000 pattern and name
 * pairs. Names are wrapped in WildcardPattern::Name before matching.
 */
#include "sorting/WildcardPattern.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

// The wildcard patterns of the [sorting] ignore setting: read as Qt's conversion to a regular
// expression reads them, and matched without backtracking.
class TestWildcardPattern : public QObject
{
    Q_OBJECT

    // What the pattern meant as a regular expression: valid, and matching the name.
    static std::pair<bool, bool> as_expression(const QString &pattern, const QString &name)
    {
        // The converted expression is anchored to the whole string, so a match covers the full
        // name; CaseInsensitiveOption gives the case folding the rows expect.
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        // An invalid expression never reports a match, so a pattern Qt can't convert yields
        // (false, false).
        return {expression.isValid(), expression.match(name).hasMatch()};
    }

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("suffix") << "*.part"
                                << "movie.mkv.part" << true;
        QTest::newRow("suffix, other case") << "*.part"
                                            << "MOVIE.PART" << true;
        QTest::newRow("suffix not at the end") << "*.part"
                                               << "movie.part.mkv" << false;
        QTest::newRow("whole name only") << "part"
                                         << "apart" << false;
        QTest::newRow("prefix") << "~$*"
                                << "~$Report.docx" << true;
        QTest::newRow("inside") << ".~lock.*#"
                                << ".~lock.Budget.ods#" << true;
        QTest::newRow("one character") << "?.tmp"
                                       << "a.tmp" << true;
        QTest::newRow("one character, not two") << "?.tmp"
                                                << "ab.tmp" << false;
        // A character beyond the Basic Multilingual Plane is two UTF-16 code units, so ? has to
        // consume the whole surrogate pair.
        QTest::newRow("one character of four bytes") << "?.tmp" << QString::fromUtf16(u"\U0001F600.tmp") << true;
        // Case folding reaches past ASCII: a lower-case accented letter in the pattern matches its
        // upper-case form in the name.
        QTest::newRow("letters beyond ASCII, other case")
            << QString::fromUtf16(u"*\u00e9t\u00e9") << QString::fromUtf16(u"\u00c9T\u00c9") << true;
        QTest::newRow("a set") << "*.sw[opx]"
                               << ".notes.swx" << true;
        QTest::newRow("a set, other case") << "*.sw[opx]"
                                           << ".notes.SWP" << true;
        QTest::newRow("not in the set") << "*.sw[opx]"
                                        << ".notes.swa" << false;
        QTest::newRow("a range") << "v[0-9].txt"
                                 << "v7.txt" << true;
        QTest::newRow("a range of letters, other case") << "[a-c]*"
                                                        << "Beta" << true;
        QTest::newRow("outside a set with !") << "[!a]*"
                                              << "beta" << true;
        QTest::newRow("outside a set with !, other case") << "[!a]*"
                                                          << "Alpha" << false;
        // ^ after [ negates a set just as ! does.
        QTest::newRow("outside a set with ^") << "[^a]*"
                                              << "alpha" << false;
        // A ] right after [ is a member of the set, not its end.
        QTest::newRow("] first in a set") << "[]x]"
                                          << "]" << true;
        QTest::newRow("- last in a set") << "[a-]"
                                         << "-" << true;
        // Inside a set a backslash is an ordinary member, not an escape.
        QTest::newRow("a backslash in a set") << "[\\]"
                                              << "\\" << true;
        // Regular-expression metacharacters outside sets stand for themselves, while the letters
        // still compare without regard to case.
        QTest::newRow("characters of expressions are themselves") << "(a+b).{1}|$^"
                                                                  << "(A+B).{1}|$^" << true;
        QTest::newRow("a closing bracket alone") << "a]"
                                                 << "a]" << true;
        QTest::newRow("stars together") << "a**b"
                                        << "ab" << true;
        // * also matches the empty name.
        QTest::newRow("empty name") << "*"
                                    << "" << true;
        // An empty pattern does not match a non-empty name.
        QTest::newRow("empty pattern") << ""
                                       << "a" << false;
        // Backtracking without end in an expression, and a plain no here.
        QTest::newRow("many stars, no b") << "*a*a*a*a*a*a*a*a*b" << QString(202, QLatin1Char('a')) << false;
        // The same pattern after 201 a's and a final b must match.
        QTest::newRow("many stars, a b at the end")
            << "*a*a*a*a*a*a*a*a*b" << QString(201, QLatin1Char('a')) + QLatin1Char('b') << true;
    }

    void matches()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const WildcardPattern wildcard(pattern);
        // Each row must be valid first, so a failure in the next check points at matching rather
        // than parsing.
        QVERIFY(wildcard.is_valid());
        QCOMPARE(wildcard.matches(WildcardPattern::Name(name)), matches);
    }

    // A set never closed, or with a folder separator, a POSIX class or a range backwards in it.
    void invalid_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("[ alone") << "[";
        QTest::newRow("a set never closed") << "*.[ab";
        QTest::newRow("] first, never closed") << "[]";
        QTest::newRow("! and ], never closed") << "[!]";
        QTest::newRow("a slash in a set") << "[a/b]";
        QTest::newRow("a range backwards") << "[z-a]";
        QTest::newRow("a POSIX class") << "[[:digit:]]";
    }

    void invalid()
    {
        QFETCH(QString, pattern);
        const WildcardPattern wildcard(pattern);
        // An invalid pattern matches nothing, not even its own text, e.g. "[" against the name
        // "[".
        QVERIFY(!wildcard.is_valid());
        QVERIFY(!wildcard.matches(WildcardPattern::Name(pattern)));
    }

    // Patterns and names made at random mean what Qt's expression for the pattern meant.
    void sameAsTheExpression()
    {
        const QStringList pieces{
            QStringLiteral("a"),    QStringLiteral("B"),    QStringLiteral("*"),      QStringLiteral("?"),
            QStringLiteral("."),    QStringLiteral("[ab]"), QStringLiteral("[!a]"),   QStringLiteral("[a-c]"),
            QStringLiteral("[^b]"), QStringLiteral("[]a]"), QStringLiteral("]"),      QStringLiteral("\\"),
            QStringLiteral("$"),    QStringLiteral("("),    QStringLiteral("\u00e9"), QStringLiteral("\u00c9")};
        const QStringList letters{QStringLiteral("a"),      QStringLiteral("A"), QStringLiteral("b"),
                                  QStringLiteral("c"),      QStringLiteral("."), QStringLiteral("]"),
                                  QStringLiteral("\\"),     QStringLiteral("$"), QStringLiteral("("),
                                  QStringLiteral("\u00e9"), QStringLiteral("-")};
        // A fixed seed makes every run try the same pairs, so any failure repeats.
        QRandomGenerator random(20240304);
        int matched = 0;
        for (int round = 0; round < 20000; ++round) {
            QString pattern;
            // bounded's upper limit is exclusive: patterns have 0 to 5 pieces and names 0 to 6
            // letters.
            for (int i = int(random.bounded(0, 6)); i > 0; --i)
                pattern += pieces.at(int(random.bounded(pieces.size())));
            QString name;
            for (int i = int(random.bounded(0, 7)); i > 0; --i)
                name += letters.at(int(random.bounded(letters.size())));
            // Qt's expression supplies the expected answer for both validity and matching.
            const auto [valid, matches] = as_expression(pattern, name);
            const WildcardPattern wildcard(pattern);
            QVERIFY2(wildcard.is_valid() == valid, qPrintable(pattern));
            QVERIFY2(wildcard.matches(WildcardPattern::Name(name)) == matches,
                     qPrintable(pattern + QStringLiteral(" on ") + name));
            // Counts matches so the final check can confirm the comparisons were not nearly all
            // misses.
            matched += matches ? 1 : 0;
        }
        QVERIFY(matched > 1000);  // the names tried match often enough to tell
    }
};

QTEST_GUILESS_MAIN(TestWildcardPattern)
#include "TestWildcardPattern.moc"
