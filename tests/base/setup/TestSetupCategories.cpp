#include "setup/SetupCategories.h"

#include <QSet>
#include <QtTest>

class TestSetupCategories : public QObject
{
    Q_OBJECT

private:
    static QMap<QString, QStringList> categories_by_extension(bool basic_only)
    {
        QMap<QString, QStringList> found;
        for (const SetupCategory &category : SetupCategories::advanced_folders())
            if (!basic_only || SetupCategories::basic_folders().contains(category.name))
                for (const QString &extension : category.extensions)
                    found[extension] << category.name;
        return found;
    }

private slots:
    void basicFoldersInOrder()
    {
        QCOMPARE(SetupCategories::basic_folders(),
                 QStringList({"Documents", "Images", "Videos", "Audios", "Archives", "Programming", "eBooks",
                              "Spreadsheets", "Presentations"}));
    }

    void categoriesInOrderWithTheirCounts()
    {
        const QVector<QPair<QString, int>> expected = {
            {"Documents", 12},
            {"Images", 14},
            {"Videos", 10},
            {"Audios", 9},
            {"Archives", 9},
            {"Programming", 24},
            {"eBooks", 9},
            {"Spreadsheets", 5},
            {"Presentations", 5},
            {"Design & CAD", 10},
            {"3D Models", 4},
            {"Vector Graphics", 3},
            {"Scripts & Executables", 5},
            {"Databases", 6},
            {"Financial", 3},
            {"Scientific & Engineering", 9},
            {"Emails", 5},
            {"Backups", 6},
        };
        const QVector<SetupCategory> &table = SetupCategories::advanced_folders();
        QCOMPARE(table.size(), 18);
        int entries = 0;
        for (int i = 0; i < table.size(); ++i) {
            QCOMPARE(table[i].name, expected[i].first);
            QCOMPARE(table[i].extensions.size(), expected[i].second);
            entries += table[i].extensions.size();
        }
        QCOMPARE(entries, 148);
        QCOMPARE(categories_by_extension(false).size(), 140);
    }

    void extensionsAreStoredBare()
    {
        for (const SetupCategory &category : SetupCategories::advanced_folders())
            for (const QString &extension : category.extensions) {
                QCOMPARE(extension, extension.toLower());
                QVERIFY2(!extension.isEmpty() && !extension.contains(QLatin1Char('.')), qPrintable(extension));
            }
        QCOMPARE(SetupCategories::advanced_folders().first().extensions.first(), QStringLiteral("txt"));
        QCOMPARE(SetupCategories::advanced_folders().last().extensions.last(), QStringLiteral("tib"));
    }

    void duplicatedExtensions()
    {
        QMap<QString, QStringList> twice;
        const QMap<QString, QStringList> all = categories_by_extension(false);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it.value().size() > 1)
                twice.insert(it.key(), it.value());
        const QMap<QString, QStringList> expected = {
            {"pdf", {"Documents", "eBooks"}},
            {"svg", {"Images", "Vector Graphics"}},
            {"eps", {"Images", "Vector Graphics"}},
            {"ai", {"Images", "Vector Graphics"}},
            {"obj", {"Design & CAD", "3D Models"}},
            {"c", {"Programming", "Scientific & Engineering"}},
            {"cpp", {"Programming", "Scientific & Engineering"}},
            {"java", {"Programming", "Scientific & Engineering"}},
        };
        QCOMPARE(twice, expected);
    }

    void basicCategoriesHold97EntriesAnd96Types()
    {
        const QMap<QString, QStringList> basic = categories_by_extension(true);
        int entries = 0;
        for (const QStringList &categories : basic)
            entries += categories.size();
        QCOMPARE(entries, 97);
        QCOMPARE(basic.size(), 96);
        QCOMPARE(basic.value("pdf"), QStringList({"Documents", "eBooks"}));
        // The basic categories are the first nine of the table.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(SetupCategories::advanced_folders()[i].name, SetupCategories::basic_folders()[i]);
    }
};

QTEST_GUILESS_MAIN(TestSetupCategories)
#include "TestSetupCategories.moc"
