/*
 * Converts file paths between Qt strings and the bytes or std::filesystem paths the system uses,
 * and splits folder, name and extension out of them. On Windows it goes through UTF-8 or wide
 * strings. Elsewhere, any byte that does not belong to a valid UTF-8 sequence is kept as one lone
 * surrogate between U+DC80 and U+DCFF, so from_native followed by to_native gives back the same
 * bytes, even for names that are not UTF-8. shown replaces those surrogates for display, and
 * name_length and shortened measure names in native bytes.
 */
#include "sorting/FilePath.h"

#include <QDir>

namespace FilePath {

namespace {

// Valid UTF-8 never decodes to a surrogate, so units in this range can only come from escaped
// bytes. A byte b is stored as 0xDC80 + (b - 0x80).
constexpr char16_t kFirstEscape = 0xDC80;  // carries the byte 0x80; 0xDCFF carries 0xFF

bool is_escape(char16_t unit)
{
    return unit >= kFirstEscape && unit <= 0xDCFF;
}

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does there.
int valid_sequence(const unsigned char *at, const unsigned char *end)
{
    // A byte below 0x80 is always valid on its own, so only bytes 0x80 to 0xFF are ever escaped,
    // and they fit the 128 escape units exactly.
    const unsigned char lead = *at;
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // A continuation byte (0x80 to 0xBF), 0xC0, 0xC1, and 0xF5 to 0xFF cannot start a sequence, so
    // they fall to the final else and return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of the buffer also counts as invalid. Only its lead byte is
    // then escaped, and the bytes after it are examined afresh.
    if (end - at < length || at[1] < low || at[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    }
    return length;
}

int last_separator(const QString &path)
{
    int position = path.size() - 1;
    while (position >= 0 && !is_separator(path.at(position)))
        --position;
    return position;
}

}  // namespace

QString from_native(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = at + bytes.size();
    QString text;
    text.reserve(bytes.size());
    while (at < end) {
        const auto *run = at;
        int length;
        // Example: for the bytes 'a', 0xFF, 'b', the run "a" stops at 0xFF, which becomes U+DCFF,
        // and the next pass of the outer loop takes "b".
        while (at < end && (length = valid_sequence(at, end)) > 0)
            at += length;
        text += QString::fromUtf8(reinterpret_cast<const char *>(run), int(at - run));
        if (at < end)
            text += QChar(char16_t(kFirstEscape + (*at++ - 0x80)));
    }
    return text;
#endif
}

QByteArray to_native(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    QByteArray bytes;
    bytes.reserve(path.size());
    int run = 0;
    for (int i = 0; i < path.size(); ++i) {
        // Only escape units break the text into runs; each run between them is encoded back to
        // UTF-8 as a whole.
        if (!is_escape(path.at(i).unicode()))
            continue;
        bytes += path.mid(run, i - run).toUtf8();
        // Reverses the escape: U+DCFF - 0xDC80 + 0x80 gives the byte 0xFF back.
        bytes += char(path.at(i).unicode() - kFirstEscape + 0x80);
        run = i + 1;
    }
    bytes += path.mid(run).toUtf8();
    return bytes;
#endif
}

std::filesystem::path to_fs(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // The raw native bytes go to std::filesystem unchanged, so escaped bytes reach the system as
    // they were read.
    return std::filesystem::path(to_native(path).toStdString());
#endif
}

QString from_fs(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return from_native(QByteArray::fromStdString(path.string()));
#endif
}

QString shown(const QString &path)
{
    QString text = path;
    for (QChar &c : text) {
        if (is_escape(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

bool is_separator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

QString file_name(const QString &path)
{
    return path.mid(last_separator(path) + 1);
}

QString parent_of(const QString &path)
{
    const int end = last_separator(path);
    if (end < 0)
        return QString();
    int keep = end;
    // Separators repeated before the last one are dropped: "a//b" gives "a", "/a" keeps its root
    // as "/", and a bare name gives an empty string.
    while (keep > 0 && is_separator(path.at(keep - 1)))
        --keep;
    return keep == 0 ? path.left(end + 1) : path.left(keep);
}

int extension_dot(const QString &path)
{
    const int name_start = last_separator(path) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only when a character other than a dot precedes it within the name. So
    // ".bashrc" and ".." have no extension, while "a.txt" gives 1. A dot inside a folder name lies
    // before name_start, so the loop does not run and -1 is returned.
    for (int i = name_start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return dot;
    }
    return -1;
}

QString extension(const QString &name)
{
    const int dot = extension_dot(name);
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool is_absolute(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(QDir::fromNativeSeparators(path));
}

int name_length(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    // Elsewhere the length is counted in bytes of the native encoding, with each escaped byte
    // counting as one.
    return to_native(name).size();
#endif
}

QString shortened(const QString &name, int limit)
{
    QString cut = name;
    // Example: with a limit of 4, "abcé" is 5 bytes long, and one chop leaves "abc" at 3 bytes.
    while (!cut.isEmpty() && name_length(cut) > limit) {
        cut.chop(1);
        // If the chop split a surrogate pair, the high half left behind is removed as well.
        if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);  // never half a character
    }
    return cut;
}

}  // namespace FilePath
