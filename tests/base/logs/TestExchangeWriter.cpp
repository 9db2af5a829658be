/*
 * Checks ExchangeWriter's static writers byte for byte against exact expected texts. string turns
 * a QString into a double-quoted, escaped byte array, and the rows show which characters are
 * escaped and how. rules and logs write a QVector as a single-line bracketed array of objects,
 * with fields in a fixed order, entries joined by comma-space and keys followed by colon-space.
 * Inner strings, such as a keyword with quotes, are escaped as string does it.
 */
#include "logs/ExchangeWriter.h"

#include <QtTest>

class TestExchangeWriter : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs an input text with the exact bytes string must give, surrounding quotes
    // included.
    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QStringLiteral("File Sorted") << QByteArray("\"File Sorted\"");
        // A null QString is written as an empty quoted string, not as anything else.
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
        // A double quote and a backslash each get a backslash in front, and a forward slash is
        // left as it is.
        QTest::newRow("quote") << QStringLiteral("say \"hi\"") << QByteArray("\"say \\\"hi\\\"\"");
        QTest::newRow("windows path") << QStringLiteral("C:\\Sort\\Documents")
                                      << QByteArray("\"C:\\\\Sort\\\\Documents\"");
        QTest::newRow("slash stays") << QStringLiteral("/home/me/a.pdf") << QByteArray("\"/home/me/a.pdf\"");
        QTest::newRow("short escapes") << QStringLiteral("a\nb\tc\rd\be\ff") << QByteArray("\"a\\nb\\tc\\rd\\be\\ff\"");
        QTest::newRow("other control characters")
            << QString::fromUtf16(u"\u0001x\u001f\u0000y", 5) << QByteArray("\"\\u0001x\\u001f\\u0000y\"");
        QTest::newRow("delete") << QString::fromUtf16(u"a\u007fb") << QByteArray("\"a\\u007fb\"");
        QTest::newRow("e acute") << QString::fromUtf16(u"caf\u00e9") << QByteArray("\"caf\\u00e9\"");
        QTest::newRow("lower-case hex") << QString::fromUtf16(u"\u20ac\uffff") << QByteArray("\"\\u20ac\\uffff\"");
        QTest::newRow("beyond U+FFFF") << QString::fromUcs4(U"smile \U0001F600!")
                                       << QByteArray("\"smile \\ud83d\\ude00!\"");
    }

    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(ExchangeWriter::string(text), expected);
    }

    void emptyTablesGiveEmptyArrays()
    {
        // Empty input still gives a valid empty array for both tables.
        QCOMPARE(ExchangeWriter::rules({}), QByteArray("[]"));
        QCOMPARE(ExchangeWriter::logs({}), QByteArray("[]"));
    }

    void rules()
    {
        const QVector<SortingRule> rules = {
            SortingRule{3, QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("C:\\Sort\\Documents"), true, 1},
            SortingRule{7, QString::fromUtf16(u"caf\u00e9 \"menu\""), QStringLiteral("all"), QStringLiteral("/srv/x"),
                        false, -2},
        };
        // Booleans are written bare as true or false, and a negative priority keeps its minus
        // sign.
        QCOMPARE(ExchangeWriter::rules(rules),
                 QByteArray("[{\"id\": 3, \"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": "
                            "\"C:\\\\Sort\\\\Documents\", "
                            "\"enabled\": true, \"priority\": 1}, "
                            "{\"id\": 7, \"keyword\": \"caf\\u00e9 \\\"menu\\\"\", \"file_type\": \"all\", "
                            "\"destination\": \"/srv/x\", "
                            "\"enabled\": false, \"priority\": -2}]"));
    }

    void logs()
    {
        // Entries 1 and 2 hold timestamps already in full form, so they come out unchanged.
        const QVector<Log> entries = {
            Log{1, QStringLiteral("2024-03-04 10:15:30.123456"), QStringLiteral("File Sorted"),
                QStringLiteral("Attempting to sort file: /home/me/Desktop/a.pdf"), 2048},
            Log{2, QStringLiteral("2024-03-04 10:15:31"), QStringLiteral("File Sorting Activity"),
                QString::fromUcs4(U"line\none \U0001F600"), 0},
            // Short fraction and bare date are read as date-times and written in full form.
            Log{3, QStringLiteral("2024-03-04 10:15:32.5"), QStringLiteral("t"), QStringLiteral("m"), 0},
            Log{4, QStringLiteral("2024-03-05"), QStringLiteral("t"), QStringLiteral("m"), 0},
            // Not a date-time: written as stored.
            Log{5, QStringLiteral("yesterday"), QStringLiteral("t"), QStringLiteral("m"), 9007199254740993},
        };
        // Entry 3's fraction .5 is padded to six digits, and entry 4's bare date gets 00:00:00
        // appended.
        QCOMPARE(ExchangeWriter::logs(entries),
                 QByteArray("[{\"id\": 1, \"timestamp\": \"2024-03-04 10:15:30.123456\", \"title\": \"File Sorted\", "
                            "\"message\": \"Attempting to sort file: /home/me/Desktop/a.pdf\", \"file_size\": 2048}, "
                            "{\"id\": 2, \"timestamp\": \"2024-03-04 10:15:31\", \"title\": \"File Sorting Activity\", "
                            "\"message\": \"line\\none \\ud83d\\ude00\", \"file_size\": 0}, "
                            "{\"id\": 3, \"timestamp\": \"2024-03-04 10:15:32.500000\", \"title\": \"t\", \"message\": "
                            "\"m\", \"file_size\": 0}, "
                            "{\"id\": 4, \"timestamp\": \"2024-03-05 00:00:00\", \"title\": \"t\", \"message\": \"m\", "
                            "\"file_size\": 0}, "
                            "{\"id\": 5, \"timestamp\": \"yesterday\", \"title\": \"t\", \"message\": \"m\", "
                            "\"file_size\": 9007199254740993}]"));
    }
};

QTEST_GUILESS_MAIN(TestExchangeWriter)
#include "TestExchangeWriter.moc"
