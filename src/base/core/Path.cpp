/*
 * Holds a path in the platform's native form: UTF-16 text on Windows, raw bytes elsewhere.
 * Conversions to text or to std::filesystem happen only when asked. On Windows the component logic
 * is delegated to FilePath. On Linux parent() and joining work on bytes directly. file_name() and
 * extension() are shared by both platforms and rely on last_separator() and the platform's dot.
 */
#include "core/Path.h"

#include "core/FilePath.h"

#ifdef Q_OS_WIN

// Windows: the text is the name itself, and FilePath's text functions apply to it as they stand.

namespace {
const QLatin1Char dot('.');
}  // namespace

Path Path::from_native(const QByteArray &bytes)
{
    return Path(QString::fromUtf8(bytes));
}

Path Path::from_text(const QString &text)
{
    return Path(text);
}

Path Path::from_fs(const std::filesystem::path &path)
{
    return Path(QString::fromStdWString(path.wstring()));
}

QByteArray Path::native() const
{
    return value.toUtf8();
}

std::filesystem::path Path::fs() const
{
    return std::filesystem::path(value.toStdWString());
}

QString Path::text() const
{
    return value;
}

QString Path::shown() const
{
    return value;
}

// Either separator may end a component, so the later of the two counts; -1 when neither occurs.
int Path::last_separator() const
{
    return qMax(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
}

Path Path::join(const Path &name) const
{
    if (value.endsWith(QLatin1Char('/')) || value.endsWith(QLatin1Char('\\')))
        return Path(value + name.value);
    // When a separator must be added, a backslash is used.
    return Path(value + QLatin1Char('\\') + name.value);
}

Path Path::parent() const
{
    return Path(FilePath::parent_of(value));
}

bool Path::lies_directly_in(const Path &folder) const
{
    return FilePath::lies_directly_in(value, folder.value);
}

#else

// Linux: bytes throughout; "/" is the only separator, and a byte of it or of "." never occurs
// inside a longer UTF-8 sequence.

namespace {
const char dot = '.';
}  // namespace

Path Path::from_native(const QByteArray &bytes)
{
    return Path(bytes);
}

Path Path::from_text(const QString &text)
{
    return Path(FilePath::to_native(text));
}

Path Path::from_fs(const std::filesystem::path &path)
{
    return Path(QByteArray::fromStdString(path.native()));
}

QByteArray Path::native() const
{
    return value;
}

std::filesystem::path Path::fs() const
{
    return std::filesystem::path(value.toStdString());
}

QString Path::text() const
{
    return FilePath::from_native(value);
}

QString Path::shown() const
{
    return FilePath::shown(text());
}

int Path::last_separator() const
{
    return value.lastIndexOf('/');
}

Path Path::join(const Path &name) const
{
    if (value.endsWith('/'))
        return Path(value + name.value);
    return Path(value + '/' + name.value);
}

Path Path::parent() const
{
    const int end = last_separator();
    if (end < 0)
        return Path();
    // Runs of separators before the last component are dropped. For example, "/a//b" gives "/a".
    int keep = end;
    while (keep > 0 && value.at(keep - 1) == '/')
        --keep;
    // When only separators precede the last one, the whole run is kept as the root. For example,
    // "/x" gives "/" and "//x" gives "//".
    return Path(keep == 0 ? value.left(end + 1) : value.left(keep));
}

bool Path::lies_directly_in(const Path &folder) const
{
    // The comparison is byte for byte, so "/a/" is not the parent of "/a/b", which is "/a".
    return parent() == folder;
}

#endif

Path Path::from_native(const std::string &bytes)
{
    return from_native(QByteArray::fromStdString(bytes));
}

Path Path::file_name() const
{
    // With no separator the index is -1, so the whole value is the name.
    return Path(value.mid(last_separator() + 1));
}

QString Path::extension() const
{
    const Value name = file_name().value;
    const int last_dot = name.lastIndexOf(dot);
    // An extension needs some non-dot before the last dot. ".profile" has its last dot at 0, so
    // the loop never runs and the result is empty. "memo." finds 'm' and yields the empty text
    // after the dot.
    for (int i = 0; i < last_dot; ++i) {
        if (name.at(i) != dot)
            return Path(name.mid(last_dot + 1)).text().normalized(QString::NormalizationForm_C).toLower();
    }
    return QString();
}
