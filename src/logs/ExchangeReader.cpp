/*
 * Turns exchange JSON into rule and log records and refuses the whole file at its first problem.
 * elements parses the text, checks that it is an array of objects and wraps each one in an Element
 * with its position. rules and logs then read each member through Element's typed getters. Any
 * getter that finds a missing or wrongly typed member throws FormatError naming the element number
 * and the member, so no partial list is ever returned.
 */
#include "logs/ExchangeReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <vector>

namespace ExchangeReader {

namespace {

// One element of the top-level array, numbered from 1 in messages.
class Element
{
public:
    Element(const QJsonObject &object, int number)
        : object(object)
        , number(number)
    { }

    QString string(const char *name) const
    {
        const QJsonValue value = member(name);
        if (!value.isString())
            fail(name, QStringLiteral("must be a string"));
        return value.toString();
    }

    bool boolean(const char *name) const
    {
        const QJsonValue value = member(name);
        if (!value.isBool())
            fail(name, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    int whole_number(const char *name) const
    {
        const QJsonValue value = member(name);
        const double number = value.toDouble();
        if (!value.isDouble() || std::floor(number) != number)
            fail(name, QStringLiteral("must be a whole number"));
        // 3000000000 is whole but past the int range, so it is refused here instead of reaching
        // the cast below.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            fail(name,
                 QStringLiteral("must be a whole number from %1 to %2")
                     .arg(std::numeric_limits<int>::min())
                     .arg(std::numeric_limits<int>::max()));
        return int(number);
    }

    DateTime date_time(const char *name) const
    {
        const QString text = string(name);
        // Date and time are both required; the fraction that exports write is optional.
        const auto parsed = DateTime::parse(text);
        // 19 characters is the length of 2024-03-04 10:15:30, so any shorter text, such as a date
        // alone, fails whatever parse returns.
        if (text.size() < 19 || !parsed)
            fail(name, QStringLiteral("must be a date and time such as 2024-03-04 10:15:30"));
        // A time skipped when the clocks went forward names no moment on this computer.
        if (!parsed->seconds.isValid())
            fail(name, QStringLiteral("is a local time that does not exist here (a clock change skips it)"));
        return *parsed;
    }

private:
    QJsonValue member(const char *name) const
    {
        const auto found = object.constFind(QLatin1String(name));
        if (found == object.constEnd())
            fail(name, QStringLiteral("is missing"));
        return found.value();
    }

    // Builds messages such as: Element 3: member "priority" must be a whole number.
    [[noreturn]] void fail(const char *name, const QString &problem) const
    {
        throw FormatError(
            QStringLiteral("Element %1: member \"%2\" %3.").arg(number).arg(QLatin1String(name), problem));
    }

    QJsonObject object;
    int number;
};

std::vector<Element> elements(const QByteArray &content)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // The offset is the position in content where parsing stopped, which lets the user find the
    // fault in the file.
    if (error.error != QJsonParseError::NoError)
        throw FormatError(
            QStringLiteral("The file is not valid JSON: %1 at offset %2.").arg(error.errorString()).arg(error.offset));
    if (!document.isArray())
        throw FormatError(QStringLiteral("The file does not hold a JSON array."));
    const QJsonArray array = document.array();
    std::vector<Element> result;
    result.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            throw FormatError(QStringLiteral("Element %1 is not an object.").arg(i + 1));
        // Numbers start at 1 so messages match how a user counts the elements in the file.
        result.emplace_back(array.at(i).toObject(), i + 1);
    }
    return result;
}

}  // namespace

QVector<SortingRule> rules(const QByteArray &content)
{
    QVector<SortingRule> result;
    for (const Element &element : elements(content)) {
        SortingRule rule;
        // Members are read in this order, so an element with several problems reports the first of
        // keyword, file_type, destination, enabled and priority.
        rule.keyword = element.string("keyword");
        rule.file_type = element.string("file_type");
        rule.destination = element.string("destination");
        rule.enabled = element.boolean("enabled");
        rule.priority = element.whole_number("priority");
        result.append(rule);
    }
    return result;
}

QVector<Log> logs(const QByteArray &content)
{
    QVector<Log> result;
    for (const Element &element : elements(content)) {
        Log entry;
        // The date-time is stored in its own text form, not in the text the file held.
        entry.timestamp_text = element.date_time("timestamp").text();
        entry.title = element.string("title");
        entry.message = element.string("message");
        result.append(entry);
    }
    return result;
}

}  // namespace ExchangeReader
