/*
 * Checks UpdateSignature::verify against real minisign signatures of a generated archive, one data
 * row per verdict. initTestCase makes two key pairs, "trusted" and "other", once in a temporary
 * folder, and every row reuses them. Each verify row then rewrites update.zip, signs it or leaves
 * it unsigned, may alter the archive or its signature, and picks one form of the configured key.
 * It asserts both the ok() verdict and the exact failure text. Because every row rewrites the same
 * archive and signature paths, no row depends on what an earlier row left behind.
 */
#include "FailureText.h"
#include "TestEnvironment.h"
#include "UpdateArchives.h"

#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <type_traits>

// The verdict is read only through ok(): neither `if (verify(...))` nor `if (!verify(...))`
// compiles, so no text whose emptiness means "genuine" can be tested the wrong way round.
static_assert(!std::is_constructible_v<bool, Result<>>);
static_assert(!std::is_convertible_v<Result<>, QString>);

// Update archives against minisign signatures made by the minisign command with throw-away keys.
class TestUpdateSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Every file the test uses sits inside the temporary folder, which QTemporaryDir deletes with
    // the test object by default.
    QString path(const QString &name) const { return folder.filePath(name); }

    // Returns the whole file as bytes; it reads both the key files and the signature file.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // The base64 line of a public key file, and the key id its comment shows.
    QString key_line(const QString &name) const { return QString::fromLatin1(read(path(name)).split('\n').at(1)); }
    // The first line of a public key file is its untrusted comment, and the key id is that line's
    // last space-separated word.
    QString key_id(const QString &name) const
    {
        return QString::fromLatin1(read(path(name)).split('\n').at(0).split(' ').last());
    }

    // A public key line with its key id (after the two algorithm bytes, little-endian) replaced.
    static QString with_key_id(const QString &line, quint64 id)
    {
        // A decoded minisign public key is 2 algorithm bytes, an 8-byte key id and a 32-byte
        // Ed25519 key, so it is always long enough for the write below.
        QByteArray key = QByteArray::fromBase64(line.toLatin1());
        // Writes all 8 bytes of the id over bytes 2 to 9. For id 1 this gives 01 00 00 00 00 00 00
        // 00, which minisign shows as "1".
        qToLittleEndian(id, key.data() + 2);
        return QString::fromLatin1(key.toBase64());
    }

private slots:
    // make_keys takes a base path, and later code reads "<base>.pub" beside it, so both key files
    // exist before any row runs.
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        QVERIFY(UpdateArchives::make_keys(path(QStringLiteral("trusted"))));
        QVERIFY(UpdateArchives::make_keys(path(QStringLiteral("other"))));
    }

    void verify_data()
    {
        QTest::addColumn<QString>("signer");    // the key that signs, or empty: no signature
        QTest::addColumn<bool>("legacy");       // minisign -l: the archive itself is signed, not its hash
        QTest::addColumn<QString>("tampered");  // "archive" or "comment": changed after signing, or
                                                // "version 0.1.0": genuinely signed as that version
        // The configured key: "line", "file", "none", "garbage", or "id 1": the trusted key's line
        // with its key id made the number 1, shown by minisign without leading zeros.
        QTest::addColumn<QString>("key");
        // The placeholders are filled in at run time from the key files, because the key ids
        // change every run.
        QTest::addColumn<QString>("failure");  // empty: genuine; {signer} and {trusted} are key ids

        QTest::newRow("good") << "trusted" << false << ""
                              << "line"
                              << "";
        QTest::newRow("good, legacy form") << "trusted" << true << ""
                                           << "line"
                                           << "";
        QTest::newRow("good, key given as the whole public key file") << "trusted" << false << ""
                                                                      << "file"
                                                                      << "";
        QTest::newRow("tampered archive") << "trusted" << false << "archive"
                                          << "line"
                                          << "The update archive does not match its signature.";
        QTest::newRow("tampered archive, legacy form") << "trusted" << true << "archive"
                                                       << "line"
                                                       << "The update archive does not match its signature.";
        QTest::newRow("tampered trusted comment")
            << "trusted" << false << "comment"
            << "line"
            << "The trusted comment of the update archive's signature has been altered.";
        // Signed genuinely with the trusted key, but the trusted comment names 0.1.0 while verify
        // expects the comment for 2.0.0.
        QTest::newRow("a genuine signature of an older version")
            << "trusted" << false << "version 0.1.0"
            << "line"
            << "The update archive is signed as \"OVRIN:Pindle 0.1.0\", not as \"OVRIN:Pindle 2.0.0\" that the hub "
               "offers.";
        QTest::newRow("a genuine signature of a later version, legacy form")
            << "trusted" << true << "version 2.0.1"
            << "line"
            << "The update archive is signed as \"OVRIN:Pindle 2.0.1\", not as \"OVRIN:Pindle 2.0.0\" that the hub "
               "offers.";
        // The comment starts with the expected text, yet it fails, so the comparison is on the
        // whole comment and not on a prefix.
        QTest::newRow("a genuine signature with the version only as its prefix")
            << "trusted" << false << "version 2.0.0 (beta)"
            << "line"
            << "The update archive is signed as \"OVRIN:Pindle 2.0.0 (beta)\", not as \"OVRIN:Pindle 2.0.0\" that the "
               "hub offers.";
        // Signed with the other key, so {signer} becomes the other key's id and {trusted} the
        // trusted key's id.
        QTest::newRow("wrong key") << "other" << false << ""
                                   << "line"
                                   << "The update archive is signed with the key {signer}, not with the trusted key "
                                      "{trusted}.";
        // The signature's own id stays the trusted one, while the configured key claims id 1. The
        // message shows that id as "1" and not zero-padded.
        QTest::newRow("key id with leading zeros")
            << "trusted" << false << ""
            << "id 1"
            << "The update archive is signed with the key {signer}, not with the trusted key 1.";
        // With no signer nothing is signed, and the removal in verify guarantees that no earlier
        // row's signature is left over.
        QTest::newRow("missing signature") << "" << false << ""
                                           << "line"
                                           << "The update archive has no signature.";
        QTest::newRow("no key configured") << "trusted" << false << ""
                                           << "none"
                                           << "No public key for update signatures is configured.";
        QTest::newRow("a key that is no minisign key")
            << "trusted" << false << ""
            << "garbage"
            << "The configured public key for update signatures is not a minisign public key.";
    }

    void verify()
    {
        QFETCH(QString, signer);
        QFETCH(bool, legacy);
        QFETCH(QString, tampered);
        QFETCH(QString, key);
        QFETCH(QString, failure);
        const QString archive = path(QStringLiteral("update.zip"));
        const QString signature = archive + QStringLiteral(".minisig");
        // A signature from the previous row would otherwise still lie beside the archive.
        QFile::remove(signature);
        // 17 bytes repeated 5000 times make an 85000-byte archive. Rewriting it each row also
        // undoes an "archive" tampering from the row before.
        TestEnvironment::write_file(archive, QByteArray("PK archive bytes ").repeated(5000));
        // "version " is 8 characters, so mid(8) turns "version 0.1.0" into "0.1.0".
        const QString version =
            tampered.startsWith(QLatin1String("version ")) ? tampered.mid(8) : UpdateArchives::kVersion;
        if (!signer.isEmpty()) {
            QVERIFY(UpdateArchives::sign(archive, path(signer),
                                         legacy ? QStringList{QStringLiteral("-l")} : QStringList(), version));
            // The base64 signature line starts with "RW" when it encodes the "Ed" algorithm (the
            // file itself signed, -l). It starts with "RU" when it encodes "ED" (the hash signed).
            QVERIFY(!QFileInfo(signature).exists() || read(signature).contains(legacy ? "\nRW" : "\nRU"));
        }
        // Appending one byte after signing leaves the signature intact but no longer matching the
        // archive.
        if (tampered == QLatin1String("archive")) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::Append));
            file.write("!");
        } else if (tampered == QLatin1String("comment")) {
            // Changes only the version in the trusted comment, from 2.0.0 to 9.0.0. The archive
            // signature still holds, so only the global signature over the comment fails.
            TestEnvironment::write_file(signature, read(signature).replace("OVRIN:Pindle 2.0.0", "OVRIN:Pindle 9.0.0"));
        }
        // "file" passes the whole .pub file including its comment line, "line" only the base64
        // line, and "none" an empty string.
        const QString configured = key == QLatin1String("line") ? key_line(QStringLiteral("trusted.pub"))
            : key == QLatin1String("file")    ? QString::fromLatin1(read(path(QStringLiteral("trusted.pub"))))
            : key == QLatin1String("garbage") ? QStringLiteral("RWQ-not-a-key")
            : key == QLatin1String("id 1")    ? with_key_id(key_line(QStringLiteral("trusted.pub")), 1)
                                              : QString();
        failure.replace(QStringLiteral("{signer}"), key_id(signer + QStringLiteral(".pub")));
        failure.replace(QStringLiteral("{trusted}"), key_id(QStringLiteral("trusted.pub")));

        // The last argument is the trusted comment that an archive of the offered version must
        // carry.
        const Result<> verified =
            UpdateSignature::verify(archive, signature, configured, UpdateArchives::trusted_comment());
        // A genuine row is one whose expected failure is empty, and only such a row may report
        // ok().
        QCOMPARE(verified.ok(), failure.isEmpty());
        // For genuine rows this also checks that no failure text comes with the success.
        QCOMPARE(failure_text(verified), failure);
    }
};

// No widgets are involved, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "TestUpdateSignature.moc"
