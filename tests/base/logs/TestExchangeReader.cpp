/*
 * Tests how ExchangeReader reads log and rule exchange files in pieces. Each case writes a file
 * into a temporary folder, reads it with a given piece size, and compares the records taken, the
 * error text or the return value. The two table tests compare every piece size against a single 1
 * GiB piece. They also compare any refusal for bad JSON against QJsonDocument's own error string
 * and offset. Further tests cover element numbering across batches, rule members, progress
 * reporting with a stop, and a read that fails after the file has opened.
 */
#include "TestEnvironment.h"

#include "logs/ExchangeReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// One well-formed log element with the three members the reader requires.
const QByteArray entry = "{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"t\", \"message\": \"m\"}";
// One complete rule element; rulesAreChecked puts it beside an element that lacks file_type.
const QByteArray rule =
    "{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true, \"priority\": 1}";

}  // namespace

// The reader parses the file a batch at a time; whatever the size of the pieces, it must take the
// same records and refuse a file with the same words and offset as a parse of the whole file.
class TestExchangeReader : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Holds exchange.json for the tests, and each write replaces its content.
    QTemporaryDir files;

    QString write(const QByteArray &content) const
    {
        return TestEnvironment::write_file(files.filePath(QStringLiteral("exchange.json")), content);
    }

    // The records taken and "end", or the refusal alone: records taken before a refusal are the
    // caller's to undo.
    QStringList read_logs(const QString &path, qint64 piece_bytes)
    {
        QFile file(path);
        // A file that cannot be opened yields the single entry "cannot open", which no outcome of
        // the reader can produce.
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot open")};
        QStringList taken;
        try {
            // Each record is joined as timestamp|title|message, so lists from different piece
            // sizes compare as strings. No progress callback is passed.
            ExchangeReader::logs(
                file,
                [&taken](const Log &e) {
                    taken << QStringLiteral("%1|%2|%3").arg(e.timestamp_text, e.title, e.message);
                },
                {}, piece_bytes);
            // Added only when logs returns without throwing, so a refused run never ends in "end".
            taken << QStringLiteral("end");
        } catch (const ExchangeReader::FormatError &error) {
            // The refusal replaces everything taken before it, so two runs agree if they fail with
            // the same text, whatever they took first.
            return {error.text()};
        }
        return taken;
    }

private slots:
    void sameOutcomeWhateverThePieceSize_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray e = entry;
        QTest::newRow("three") << "[" + e + ", " + e + ", " + e + "]";
        // A UTF-8 byte order mark, and spaces, tabs and CRLF around the elements, must be skipped
        // at any piece size.
        QTest::newRow("layout") << "\xEF\xBB\xBF \n[\n\t" + e + " ,\r\n" + e + "\n]\n ";
        QTest::newRow("empty array") << QByteArray(" [ ] ");
        // Brackets, braces and commas inside strings, as well as escaped quotes and backslashes,
        // must not be taken as structure.
        QTest::newRow("strings with brackets") << "[{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"]}[{,\", "
                                                  "\"message\": \"q\\\"]\\\\\"}, "
                + e + "]";
        QTest::newRow("escapes") << QByteArray(
            "[{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"caf\\u00e9 \\\\\", "
            "\"message\": \"\xC3\xA9\"}]");
        QTest::newRow("unterminated array") << "[" + e + ", " + e;
        QTest::newRow("unterminated after comma") << "[" + e + ", " + e + ", ";
        QTest::newRow("trailing comma") << "[" + e + ", " + e + ",]";
        QTest::newRow("missing comma") << "[" + e + " " + e + "]";
        QTest::newRow("garbage at end") << "[" + e + ", " + e + "] x";
        QTest::newRow("second close") << "[" + e + ", " + e + "]]";
        QTest::newRow("spaces after close") << "[" + e + "]   \n";
        QTest::newRow("unterminated element") << "[" + e + ", {\"title\": \"t\"";
        QTest::newRow("unterminated string") << "[" + e + ", {\"title\": \"t";
        QTest::newRow("extra brace") << "[" + e + ", {\"a\": 1}}, " + e + "]";
        QTest::newRow("mismatched bracket") << "[" + e + ", {\"a\": [1, 2}, " + e + "]";
        QTest::newRow("ends right after a string element") << "[" + e + ", \"x\"";
        QTest::newRow("ends right after a string element and blanks") << "[" + e + ", \"x\"  \n";
        QTest::newRow("object closed by ], then blanks") << "[" + e + ", {\"a\": 1]  \n";
        QTest::newRow("array closed by }, then blanks") << "[" + e + ", [1}\t";
        QTest::newRow("object closed by ], then more") << "[" + e + ", {\"a\": 1] , " + e + "]";
        QTest::newRow("bad number") << "[" + e + ", 12x, " + e + "]";
        QTest::newRow("two numbers") << "[" + e + ", 1 2]";
        QTest::newRow("short literal") << "[" + e + ", tru]";
        QTest::newRow("literal at end") << "[" + e + ", nul";
        QTest::newRow("control character") << "[" + e
                + ", {\"title\": \"a\x01"
                  "b\"}]";
        // A byte that is not UTF-8 inside a string makes the JSON invalid.
        QTest::newRow("not UTF-8") << "[" + e + ", {\"title\": \"caf\xE9\"}]";
        QTest::newRow("not an object") << "[" + e + ", \"x\", [], true, " + e + "]";
        QTest::newRow("bad member, then not an object")
            << "[" + e + ", {\"title\": \"t\", \"message\": \"m\"}, " + e + ", 5]";
        QTest::newRow("bad members") << "[" + e + ", {\"title\": \"t\"}, {\"timestamp\": 1}]";
        QTest::newRow("not an object, then bad JSON") << "[\"x\", " + e + ", {]";
        // A lone object or scalar at the top level, an empty file and a file of blanks alone are
        // not arrays; the test only requires that every piece size agrees with the one-batch read.
        QTest::newRow("object") << entry;
        QTest::newRow("bad object") << QByteArray("{\"a\": ");
        QTest::newRow("string") << QByteArray("\"x\"");
        QTest::newRow("number") << QByteArray("5");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("spaces only") << QByteArray(" \n ");
        // A stray byte comes before the opening bracket.
        QTest::newRow("bad byte before array") << "\xBB[" + e + "]";
    }

    // One batch for the whole file is today's parse; pieces down to one byte change nothing.
    void sameOutcomeWhateverThePieceSize()
    {
        QFETCH(QByteArray, content);
        const QString path = write(content);
        // 2^30 bytes is far more than any file here, so this read is one batch.
        const QStringList whole = read_logs(path, qint64(1) << 30);
        // Pieces of 1, 2, 3 and 7 bytes split tokens, escapes and multi-byte characters at many
        // positions, while 64 and 200 cut between and inside elements.
        for (const qint64 piece : {1, 2, 3, 7, 64, 200})
            QCOMPARE(read_logs(path, piece), whole);

        // A fault of the JSON text reads as the whole-file parse words it.
        QJsonParseError error;
        // The same bytes go to Qt's own parser, and the reader's message must contain that
        // parser's error text and offset.
        QJsonDocument::fromJson(content, &error);
        if (error.error != QJsonParseError::NoError)
            QCOMPARE(whole.last(),
                     QStringLiteral("The file is not valid JSON: %1 at offset %2.")
                         .arg(error.errorString())
                         .arg(error.offset));
    }

    // Files damaged at random: whatever the pieces, the outcome is the one batch's, and a fault of
    // the JSON text reads as a parse of the whole file words it.
    void sameOutcomeForDamagedFiles()
    {
        // A valid file with a string element, nested arrays, an object and a quoted bracket, so
        // that the damage can hit every kind of token.
        const QByteArray valid = "[" + entry + ", \"s\", [1, {\"a\": [2, \"]\"]}], " + entry + "]";
        // Inserted characters are JSON's structural characters plus a blank, a digit and a letter.
        const QByteArray alphabet = "[]{}\",:\\ 1x";
        // A fixed seed makes the 2000 damaged files the same on every run.
        QRandomGenerator random(20240304);
        for (int round = 0; round < 2000; ++round) {
            QByteArray content = valid;
            // bounded(1, 4) gives 1 to 3 edits per file.
            const int changes = int(random.bounded(1, 4));
            for (int i = 0; i < changes; ++i) {
                // at may equal the size: an insert then appends, a remove does nothing, and
                // truncate keeps the whole file.
                const int at = int(random.bounded(content.size() + 1));
                switch (random.bounded(3)) {
                case 0: content.insert(at, alphabet.at(int(random.bounded(alphabet.size())))); break;
                case 1: content.remove(at, 1); break;
                default: content.truncate(at); break;
                }
            }
            const QString path = write(content);
            const QStringList whole = read_logs(path, qint64(1) << 30);
            // On failure, the message repeats the read to show both outcomes beside the damaged
            // content.
            for (const qint64 piece : {1, 2, 5, 17})
                QVERIFY2(read_logs(path, piece) == whole,
                         qPrintable(QString::fromUtf8(content) + QStringLiteral(" piece ") + QString::number(piece)
                                    + QStringLiteral(": ") + read_logs(path, piece).join(QLatin1Char('|'))
                                    + QStringLiteral(" instead of ") + whole.join(QLatin1Char('|'))));
            QJsonParseError error;
            QJsonDocument::fromJson(content, &error);
            if (error.error != QJsonParseError::NoError)
                QCOMPARE(whole.last(),
                         QStringLiteral("The file is not valid JSON: %1 at offset %2.")
                             .arg(error.errorString())
                             .arg(error.offset));
        }
    }

    // Elements are numbered across batches, and none is taken after a refused one.
    void refusedElementNearTheEnd()
    {
        QByteArray content = "[";
        // 500 good elements, each followed by a comma, fill many 100-byte batches before the bad
        // one.
        for (int i = 0; i < 500; ++i)
            content += entry + ", ";
        // The element without a title comes 501st, and the good element after it must not be
        // taken.
        content += "{\"timestamp\": \"2024-03-04 10:15:30\", \"message\": \"m\"}, " + entry + "]";
        QFile file(write(content));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int taken = 0;
        try {
            ExchangeReader::logs(
                file, [&taken](const Log &) { ++taken; }, {}, 100);
            QFAIL("an entry without a title was taken");
        } catch (const ExchangeReader::FormatError &error) {
            // Elements are counted from 1 across batches, so the bad one after 500 good ones is
            // named Element 501.
            QCOMPARE(error.text(), QStringLiteral("Element 501: member \"title\" is missing."));
        }
        QCOMPARE(taken, 500);
    }

    void rulesAreChecked()
    {
        QFile file(write("[" + rule + ", " + rule + ", {\"keyword\": \"*\"}]"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int taken = 0;
        try {
            // With one-byte pieces, the two full rules are taken, and then the third element,
            // which has only a keyword, is refused.
            ExchangeReader::rules(
                file, [&taken](const SortingRule &) { ++taken; }, {}, 1);
            QFAIL("a rule without a file type was taken");
        } catch (const ExchangeReader::FormatError &error) {
            QCOMPARE(error.text(), QStringLiteral("Element 3: member \"file_type\" is missing."));
        }
        QCOMPARE(taken, 2);
    }

    // Progress counts the bytes read up to the file's size, and stopping it ends the reading.
    void progressAndStop()
    {
        QByteArray content = "[";
        // Commas go only between elements, so the array is valid.
        for (int i = 0; i < 100; ++i)
            content += (i ? ", " : "") + entry;
        content += "]";
        const QString path = write(content);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<qint64> reported;
        int taken = 0;
        // Returning true from the progress callback lets the read go on, and logs then returns
        // true.
        QVERIFY(ExchangeReader::logs(
            file, [&taken](const Log &) { ++taken; },
            [&reported](qint64 bytes) {
                reported << bytes;
                return true;
            },
            1000));
        QCOMPARE(taken, 100);
        // Reading 1000-byte pieces of this file gives more than three reports.
        QVERIFY(reported.size() > 3);
        // The last report equals the file's size, so every byte was read and counted.
        QCOMPARE(reported.last(), qint64(content.size()));
        // Reports never go down.
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));

        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        taken = 0;
        // A callback that returns false stops the read: logs returns false, and not all 100
        // entries are taken.
        QVERIFY(!ExchangeReader::logs(
            again, [&taken](const Log &) { ++taken; }, [](qint64) { return false; }, 1000));
        QVERIFY(taken < 100);
    }

    // A file that opens but fails to read (the process's own memory at address 0 gives EIO).
    void readFailure()
    {
        QFile memory(QStringLiteral("/proc/self/mem"));
        // Opened unbuffered, so each read by the reader goes straight to the file.
        QVERIFY(memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        try {
            // The default piece size is used here.
            ExchangeReader::logs(memory, [](const Log &) {});
            QFAIL("the failed read was not reported");
        } catch (const ExchangeReader::ReadError &error) {
            // The error names the file and gives the system's text for the failure.
            QCOMPARE(error.text(), QStringLiteral("Cannot read /proc/self/mem: Input/output error"));
        }
    }
};

// Runs the tests without a GUI; the .moc include supplies the meta-object code for this file's
// Q_OBJECT class.
QTEST_GUILESS_MAIN(TestExchangeReader)
#include "TestExchangeReader.moc"
