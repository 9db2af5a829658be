/*
 * Converts between file names as the system stores them and QString, and answers questions about
 * path text without touching the file system. On Windows, names pass through UTF-8 directly.
 * Elsewhere a name is raw bytes. from_native keeps each valid UTF-8 run and turns every byte that
 * starts no valid sequence into a lone low surrogate in U+DC80..U+DCFF. to_native turns those
 * back, so a name that is not valid UTF-8 survives the round trip byte for byte. shown() and
 * is_text() find those escapes for display, and the path helpers split on '/' (and also '\' in
 * Windows style).
 */
#include "core/FilePath.h"

#include <QDir>

namespace FilePath {

namespace {

// Byte b maps to 0xDC80 + (b - 0x80), e.g. 0xE9 becomes U+DCE9; bytes below 0x80 are always valid
// UTF-8 and never need it.
constexpr char16_t kFirstEscape = 0xDC80;  // carries the byte 0x80; 0xDCFF carries 0xFF

// A lone low surrogate in U+DC80..U+DCFF; the same unit after a high surrogate is half of a
// character of its own.
bool is_escape_at(const QString &text, int i)
{
    const char16_t unit = text.at(i).unicode();
    return unit >= kFirstEscape && unit <= 0xDCFF && !(i > 0 && text.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does there.
int valid_sequence(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = *at;
    if (lead < 0x80)
        return 1;
    int length;
    // Each lead byte narrows the range of the second byte; the bytes after it need only lie in
    // 0x80..0xBF.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, so they reach the final branch and give 0.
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
    // A sequence cut short by the end of the buffer is invalid, so its lead byte becomes an
    // escape.
    if (end - at < length || at[1] < low || at[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    }
    return length;
}

int last_separator(const QString &path, Style style = kNative)
{
    int position = path.size() - 1;
    while (position >= 0 && !is_separator(path.at(position), style))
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
    // Alternates between one maximal valid run, decoded as a whole, and one invalid byte, escaped;
    // e.g. bytes 61 FF 62 give 'a', U+DCFF, 'b'.
    while (at < end) {
        const auto *run = at;
        int length;
        while (at < end && (length = valid_sequence(at, end)) > 0)
            at += length;
        // Decoding whole runs keeps multibyte characters together; the run is empty when an
        // invalid byte comes first.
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
        // A low surrogate that follows a high one is half of a real character, so it stays in the
        // run and is encoded by toUtf8.
        if (!is_escape_at(path, i))
            continue;
        bytes += path.mid(run, i - run).toUtf8();
        // Reverses from_native: U+DCFF gives the byte 0xFF back.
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
    for (int i = 0; i < text.size(); ++i) {
        if (is_escape_at(path, i))
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

bool is_text(const QString &path)
{
    for (int i = 0; i < path.size(); ++i) {
        if (is_escape_at(path, i))
            return false;
    }
    return true;
}

bool is_separator(QChar c, Style style)
{
    return c == QLatin1Char('/') || (style == Style::Windows && c == QLatin1Char('\\'));
}

QString file_name(const QString &path)
{
    // Splits on the native separator only; a path with none is its own file name.
    return path.mid(last_separator(path) + 1);
}

QString parent_of(const QString &path, Style style)
{
    // Text with no separator has no parent and gives an empty string.
    const int end = last_separator(path, style);
    if (end < 0)
        return QString();
    int keep = end;
    // Repeated separators before the last name are dropped, but a root keeps its separator: "/a"
    // gives "/", and "a//b" gives "a".
    while (keep > 0 && is_separator(path.at(keep - 1), style))
        --keep;
    return keep == 0 ? path.left(end + 1) : path.left(keep);
}

bool is_root(const QString &folder, Style style)
{
    if (style == Style::Posix)
        return folder == QLatin1String("/");
    const auto separator_at = [&](int i) { return i < folder.size() && is_separator(folder.at(i), style); };
    // A drive root such as "C:/" or "C:\" is exactly three units long.
    if (folder.size() == 3 && folder.at(0).isLetter() && folder.at(1) == QLatin1Char(':') && separator_at(2))
        return true;
    // "//server/share/": two names between the leading pair and the one trailing separator.
    if (!separator_at(0) || !separator_at(1) || !separator_at(folder.size() - 1))
        return false;
    int separators = 0;
    for (int i = 2; i < folder.size() - 1; ++i) {
        // A doubled separator inside, or a second single one, breaks the form; "//server/share/"
        // has exactly one separator between its names.
        if (separator_at(i) && (separator_at(i - 1) || ++separators > 1))
            return false;
    }
    return separators == 1 && !separator_at(2) && !separator_at(folder.size() - 2);
}

bool lies_directly_in(const QString &path, const QString &folder, Style style)
{
    const QString parent = parent_of(path, style);
    if (parent == folder)
        return true;
    // parent_of leaves no trailing separator after a drive, so "C:/x" has the parent "C:", which
    // is still matched against the root "C:/".
    return folder.size() == parent.size() + 1 && folder.startsWith(parent) && is_root(folder, style);
}

int extension_dot(const QString &path)
{
    const int name_start = last_separator(path) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A name made only of leading dots has no extension, so ".bashrc" and "..x" give -1, while
    // "a.tar.gz" gives its last dot; a dot that lies in a folder part also gives -1.
    for (int i = name_start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return dot;
    }
    return -1;
}

QString extension(const QString &name)
{
    const int dot = extension_dot(name);
    // Lower-cased, so "Photo.JPG" gives "jpg".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool is_absolute(const QString &path)
{
    // Qt takes ":name" for a path into its resources, which are no folders of the file system.
    return !path.isEmpty() && !path.startsWith(QLatin1Char(':'))
        && QDir::isAbsolutePath(QDir::fromNativeSeparators(path));
}

// On Windows the length counts UTF-16 units; elsewhere it counts the bytes the system stores, with
// each escape counting as one byte.
int name_length(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return to_native(name).size();
#endif
}

QString shortened(const QString &name, int limit)
{
    QString cut = name;
    // Cuts one unit at a time until the name fits; a limit below the first character's length ends
    // in an empty string.
    while (!cut.isEmpty() && name_length(cut) > limit) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);  // never half a character
    }
    return cut;
}

}  // namespace FilePath
