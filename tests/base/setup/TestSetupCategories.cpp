/*
 * Checks the fixed category table that SetupCategories exposes: advanced_folders() is an ordered
 * list of named categories, each with its extensions, and basic_folders() names the basic subset.
 * The helper categories_by_extension turns the table around into a map from each extension to the
 * categories that list it, optionally keeping only basic categories. Most slots count through that
 * map, to find distinct extensions and the ones listed twice. Every name, position and count here
 * is pinned exactly, so any edit to the table means updating the expected numbers in each slot
 * that depends on it.
 */
#include "setup/SetupCategories.h"

#include <QSet>
#include <QtTest>

class TestSetupCategories : public QObject
{
    Q_OBJECT

private:
    // Walks the table in order, so each extension's list holds category names in table order. With
    // basic_only, a category takes part only if its name is among basic_folders().
    static QMap<QString, QStringList> categories_by_extension(bool basic_only)
    {
        // Keys are extensions and values are category names; QMap keeps the keys sorted, which the
        // comparisons below rely on.
        QMap<QString, QStringList> found;
        // The membership test runs once per category, against the whole basic name list.
        for (const SetupCategory &category : SetupCategories::advanced_folders())
            if (!basic_only || SetupCategories::basic_folders().contains(category.name))
                for (const QString &extension : category.extensions)
                    found[extension] << category.name;
        // An extension listed by two categories ends up with a two-name list; its size is how
        // duplicates are found.
        return found;
    }

private slots:
    // Pins the nine basic names and their order, which basicCategoriesHold97EntriesAnd96Types also
    // compares position by position against the table.
    void basicFoldersInOrder()
    {
        QCOMPARE(
            SetupCategories::basic_folders(),
            QStringList({QStringLiteral("Documents"), QStringLiteral("Images"), QStringLiteral("Videos"),
                         QStringLiteral("Audios"), QStringLiteral("Archives"), QStringLiteral("Programming"),
                         QStringLiteral("eBooks"), QStringLiteral("Spreadsheets"), QStringLiteral("Presentations")}));
    }

    // Pins each category's name, its place in the table and how many extensions it lists.
    void categoriesInOrderWithTheirCounts()
    {
        // The pairs follow the table's order; index i of this vector is compared with index i of
        // the table.
        const QVector<QPair<QString, int>> expected = {
            {QStringLiteral("Documents"), 12},
            {QStringLiteral("Images"), 14},
            {QStringLiteral("Videos"), 10},
            {QStringLiteral("Audios"), 9},
            {QStringLiteral("Archives"), 9},
            {QStringLiteral("Programming"), 24},
            {QStringLiteral("eBooks"), 9},
            {QStringLiteral("Spreadsheets"), 5},
            {QStringLiteral("Presentations"), 5},
            {QStringLiteral("Design & CAD"), 10},
            {QStringLiteral("3D Models"), 4},
            {QStringLiteral("Vector Graphics"), 3},
            {QStringLiteral("Scripts & Executables"), 5},
            {QStringLiteral("Databases"), 6},
            {QStringLiteral("Financial"), 3},
            {QStringLiteral("Scientific & Engineering"), 9},
            {QStringLiteral("Emails"), 5},
            {QStringLiteral("Backups"), 6},
        };
        const QVector<SetupCategory> &table = SetupCategories::advanced_folders();
        // The size is checked first, so the indexed loop below cannot run past the end of the 18
        // expected pairs.
        QCOMPARE(table.size(), 18);
        int entries = 0;
        for (int i = 0; i < table.size(); ++i) {
            QCOMPARE(table[i].name, expected[i].first);
            QCOMPARE(table[i].extensions.size(), expected[i].second);
            entries += table[i].extensions.size();
        }
        // 148 is the sum of the counts above: 97 from the first nine categories plus 51 from the
        // other nine.
        QCOMPARE(entries, 148);
        // 148 listings make 140 distinct extensions, because the eight extensions in
        // duplicatedExtensions each appear in exactly two categories (148 − 8 = 140).
        QCOMPARE(categories_by_extension(false).size(), 140);
    }

    // Every extension must be lowercase, non-empty and free of any dot, so "txt" is allowed but
    // ".txt" or "TXT" is not.
    void extensionsAreStoredBare()
    {
        for (const SetupCategory &category : SetupCategories::advanced_folders())
            for (const QString &extension : category.extensions) {
                QCOMPARE(extension, extension.toLower());
                // The failing extension is passed as the message, so a bad entry is named in the
                // test output.
                QVERIFY2(!extension.isEmpty() && !extension.contains(QLatin1Char('.')), qPrintable(extension));
            }
        // Anchors both ends of the table: the first extension of the first category and the last
        // extension of the last category.
        QCOMPARE(SetupCategories::advanced_folders().first().extensions.first(), QStringLiteral("txt"));
        QCOMPARE(SetupCategories::advanced_folders().last().extensions.last(), QStringLiteral("tib"));
    }

    void duplicatedExtensions()
    {
        // Collects only the extensions with more than one category.
        QMap<QString, QStringList> twice;
        const QMap<QString, QStringList> all = categories_by_extension(false);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it.value().size() > 1)
                twice.insert(it.key(), it.value());
        // Each list names the earlier category in the table first, because the helper walks the
        // table in order.
        const QMap<QString, QStringList> expected = {
            {QStringLiteral("pdf"), {QStringLiteral("Documents"), QStringLiteral("eBooks")}},
            {QStringLiteral("svg"), {QStringLiteral("Images"), QStringLiteral("Vector Graphics")}},
            {QStringLiteral("eps"), {QStringLiteral("Images"), QStringLiteral("Vector Graphics")}},
            {QStringLiteral("ai"), {QStringLiteral("Images"), QStringLiteral("Vector Graphics")}},
            {QStringLiteral("obj"), {QStringLiteral("Design & CAD"), QStringLiteral("3D Models")}},
            {QStringLiteral("c"), {QStringLiteral("Programming"), QStringLiteral("Scientific & Engineering")}},
            {QStringLiteral("cpp"), {QStringLiteral("Programming"), QStringLiteral("Scientific & Engineering")}},
            {QStringLiteral("java"), {QStringLiteral("Programming"), QStringLiteral("Scientific & Engineering")}},
        };
        // QMap equality compares keys and their lists in order, so a change to which categories
        // list an extension, or to their order, fails here.
        QCOMPARE(twice, expected);
    }

    // Among the basic categories, only pdf is listed twice (by Documents and eBooks); the other
    // duplicates pair with non-basic categories. So 97 listings give 96 distinct extensions.
    void basicCategoriesHold97EntriesAnd96Types()
    {
        const QMap<QString, QStringList> basic = categories_by_extension(true);
        int entries = 0;
        for (const QStringList &categories : basic)
            entries += categories.size();
        // 97 is 12+14+10+9+9+24+9+5+5, the counts of the first nine categories in
        // categoriesInOrderWithTheirCounts.
        QCOMPARE(entries, 97);
        QCOMPARE(basic.size(), 96);
        QCOMPARE(basic.value(QStringLiteral("pdf")),
                 QStringList({QStringLiteral("Documents"), QStringLiteral("eBooks")}));
        // The basic categories are the first nine of the table.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(SetupCategories::advanced_folders()[i].name, SetupCategories::basic_folders()[i]);
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSetupCategories)
#include "TestSetupCategories.moc"
