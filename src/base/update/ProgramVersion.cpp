/*
 * Holds the running version in one function-local static that starts as PINDLE_VERSION and can be
 * replaced. It compares dotted versions by parsing each into unsigned numbers. Text that fails to
 * parse makes is_newer false.
 */
#include "update/ProgramVersion.h"

#include <QStringList>
#include <QVector>
#include <optional>

namespace {

QString &version()
{
    static QString running = QStringLiteral(PINDLE_VERSION);
    return running;
}

std::optional<QVector<qulonglong>> parts_of(const QString &text)
{
    QVector<qulonglong> parts;
    for (const QString &part : text.trimmed().split(QLatin1Char('.'))) {
        bool number = false;
        // A part that overflows 64 bits fails here. The isDigit test rejects a leading sign or
        // blank: "1. 2" fails on " 2".
        const qulonglong value = part.toULongLong(&number);
        // Digits only: no sign, no blanks, no empty part.
        if (!number || part.isEmpty() || !part.at(0).isDigit())
            return std::nullopt;
        parts.append(value);
    }
    return parts;
}

}  // namespace

QString ProgramVersion::running()
{
    return version();
}

void ProgramVersion::set_running(const QString &running)
{
    version() = running;
}

bool ProgramVersion::is_newer(const QString &candidate, const QString &current)
{
    const std::optional<QVector<qulonglong>> later = parts_of(candidate);
    const std::optional<QVector<qulonglong>> earlier = parts_of(current);
    if (!later || !earlier)
        return false;
    for (int i = 0; i < qMax(later->size(), earlier->size()); ++i) {
        // value() gives 0 past the end: comparing "2.0" with "2.0.1" reaches 0 against 1 and
        // returns false.
        const qulonglong a = later->value(i);
        const qulonglong b = earlier->value(i);
        if (a != b)
            return a > b;
    }
    return false;
}
