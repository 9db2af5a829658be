/*
 * Checks an update archive against a minisign signature with libsodium. verify parses the
 * configured public key and the signature file into fixed byte layouts, requires the same key id
 * in both, then checks the archive: its streamed BLAKE2b-512 hash for "ED", the whole mapped file
 * for "Ed". Only after that does it check the global signature over the signature bytes and the
 * trusted comment, and then compare that comment with the expected one, so the comment is compared
 * only once it is known to be authentic. Each step fails with its own message.
 */
#include "update/UpdateSignature.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>
#include <optional>
#include <sodium.h>

namespace UpdateSignature {

namespace {

// Both decoded forms start with two algorithm bytes and an eight-byte key id: a public key is 2 +
// 8 + 32 = 42 bytes, a signature 2 + 8 + 64 = 74.
constexpr int kAlgorithmBytes = 2;
constexpr int kKeyIdBytes = 8;
// A signature file holds four short lines; anything much larger is not one.
constexpr qint64 kLargestSignatureFile = 65536;
// Hashing reads 1 MiB at a time, so memory use does not grow with the archive.
constexpr qint64 kHashPiece = 1 << 20;

struct PublicKey
{
    QByteArray key_id;
    QByteArray key;
};

struct Signature
{
    QByteArray algorithm;  // "Ed": the archive itself is signed; "ED": its BLAKE2b-512 hash
    QByteArray key_id;
    QByteArray signature;
    QByteArray trusted_comment;
    QByteArray global_signature;  // over the signature and the trusted comment
};

// Trimming lets a line end in "\r" or spaces; any invalid base64 gives an empty array, which every
// caller's size check then refuses.
QByteArray from_base64(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// A key id as minisign shows it: the eight bytes read as a little-endian number, in hexadecimal
// without leading zeros.
QString shown(const QByteArray &key_id)
{
    // Bytes 01 02 00 00 00 00 00 00 read little-endian are 0x0201 and show as "201". Callers pass
    // only ids cut to eight bytes from size-checked data.
    return QString::number(qFromLittleEndian<quint64>(key_id.constData()), 16).toUpper();
}

std::optional<PublicKey> read_key(const QString &text)
{
    // The base64 line, alone or as the last line of the public key file below its comment.
    QByteArray line;
    // Keeps the last non-empty line that is not a comment, so a bare base64 line and a full key
    // file with its comment line above both work.
    for (const QString &candidate : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!candidate.trimmed().startsWith(QLatin1String("untrusted comment:")))
            line = candidate.toLatin1();
    }
    const QByteArray decoded = from_base64(line);
    if (decoded.size() != kAlgorithmBytes + kKeyIdBytes + int(crypto_sign_PUBLICKEYBYTES) || !decoded.startsWith("Ed"))
        return std::nullopt;
    return PublicKey{decoded.mid(kAlgorithmBytes, kKeyIdBytes), decoded.mid(kAlgorithmBytes + kKeyIdBytes)};
}

std::optional<Signature> read_signature(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    const QByteArray trusted_prefix = "trusted comment: ";
    if (lines.size() < 4 || !lines.at(2).startsWith(trusted_prefix))
        return std::nullopt;
    const QByteArray signature = from_base64(lines.at(1));
    const QByteArray global_signature = from_base64(lines.at(3));
    if (signature.size() != kAlgorithmBytes + kKeyIdBytes + int(crypto_sign_BYTES)
        || global_signature.size() != int(crypto_sign_BYTES))
        return std::nullopt;
    const QByteArray algorithm = signature.left(kAlgorithmBytes);
    if (algorithm != "Ed" && algorithm != "ED")
        return std::nullopt;
    QByteArray trusted_comment = lines.at(2).mid(trusted_prefix.size());
    // In a file with CRLF line ends the "\r" would otherwise stay in the comment and fail both the
    // global signature and the comparison.
    if (trusted_comment.endsWith('\r'))
        trusted_comment.chop(1);
    return Signature{algorithm, signature.mid(kAlgorithmBytes, kKeyIdBytes),
                     signature.mid(kAlgorithmBytes + kKeyIdBytes), trusted_comment, global_signature};
}

bool verified(const QByteArray &signature, const uchar *message, qint64 length, const QByteArray &key)
{
    // libsodium returns 0 only for a valid signature; the signature is 64 bytes and the key 32, as
    // read_signature and read_key ensure.
    return crypto_sign_verify_detached(reinterpret_cast<const uchar *>(signature.constData()), message, quint64(length),
                                       reinterpret_cast<const uchar *>(key.constData()))
        == 0;
}

// Whether the archive carries the signature: its BLAKE2b-512 hash, read in pieces, or the whole
// archive, mapped into memory rather than read into it.
std::optional<bool> archive_matches(QFile &archive, const Signature &signature, const QByteArray &key)
{
    if (signature.algorithm == "ED") {
        crypto_generichash_state state;
        // Unkeyed hash with the largest output, 64 bytes, which is the BLAKE2b-512 that minisign
        // signs.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        while (!archive.atEnd()) {
            const QByteArray piece = archive.read(kHashPiece);
            // An empty read before the end means a read error; verify then reports the file's
            // error string.
            if (piece.isEmpty())
                return std::nullopt;
            crypto_generichash_update(&state, reinterpret_cast<const uchar *>(piece.constData()),
                                      quint64(piece.size()));
        }
        uchar hash[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, hash, sizeof hash);
        return verified(signature.signature, hash, sizeof hash, key);
    }
    // An empty file is verified over a zero-length message without mapping it.
    if (archive.size() == 0)
        return verified(signature.signature, reinterpret_cast<const uchar *>(""), 0, key);
    const uchar *whole = archive.map(0, archive.size());
    if (!whole)
        return std::nullopt;
    const bool matches = verified(signature.signature, whole, archive.size(), key);
    // Unmapped after the check; a failed map returns no answer, reported as a read error.
    archive.unmap(const_cast<uchar *>(whole));
    return matches;
}

}  // namespace

Result<> verify(const QString &archive_path, const QString &signature_path, const QString &public_key,
                const QString &trusted_comment)
{
    // sodium_init returns 1 when it has already run, so calling it on every verify works; only a
    // negative result is a failure.
    if (sodium_init() < 0)
        return Error(QStringLiteral("The signature library could not be initialised."));
    if (public_key.trimmed().isEmpty())
        return Error(QStringLiteral("No public key for update signatures is configured."));
    const std::optional<PublicKey> key = read_key(public_key);
    if (!key)
        return Error(QStringLiteral("The configured public key for update signatures is not a minisign public key."));

    QFile signature_file(signature_path);
    if (!signature_file.exists())
        return Error(QStringLiteral("The update archive has no signature."));
    // An oversized file is refused before readAll, which would load it whole.
    if (QFileInfo(signature_file).size() > kLargestSignatureFile || !signature_file.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("The signature of the update archive cannot be read."));
    const std::optional<Signature> signature = read_signature(signature_file.readAll());
    if (!signature)
        return Error(QStringLiteral("The signature of the update archive is not a minisign signature."));
    // Compared before any cryptography, so a file signed with another key is reported with both
    // ids.
    if (signature->key_id != key->key_id)
        return Error(QStringLiteral("The update archive is signed with the key %1, not with the trusted key %2.")
                         .arg(shown(signature->key_id), shown(key->key_id)));

    QFile archive(archive_path);
    if (!archive.open(QIODevice::ReadOnly))
        return Error(QStringLiteral("Cannot read the update archive %1: %2").arg(archive_path, archive.errorString()));
    const std::optional<bool> matches = archive_matches(archive, *signature, key->key);
    if (!matches)
        return Error(QStringLiteral("Cannot read the update archive %1: %2").arg(archive_path, archive.errorString()));
    if (!*matches)
        return Error(QStringLiteral("The update archive does not match its signature."));
    // The global signature covers the 64 raw signature bytes, without algorithm or key id,
    // followed by the comment bytes.
    const QByteArray signed_comment = signature->signature + signature->trusted_comment;
    if (!verified(signature->global_signature, reinterpret_cast<const uchar *>(signed_comment.constData()),
                  signed_comment.size(), key->key))
        return Error(QStringLiteral("The trusted comment of the update archive's signature has been altered."));
    // An exact byte comparison with the UTF-8 of the expected text: no trimming, so even a
    // trailing space makes it differ.
    if (signature->trusted_comment != trusted_comment.toUtf8())
        return Error(QStringLiteral("The update archive is signed as \"%1\", not as \"%2\" that the hub offers.")
                         .arg(QString::fromUtf8(signature->trusted_comment), trusted_comment));
    return {};
}

}  // namespace UpdateSignature
