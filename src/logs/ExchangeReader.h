#pragma once

#include "app/Error.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Reads a whole rule or log exchange file (UTF-8 JSON) and checks every element before the
// caller stores anything, so a bad file is refused as a whole.
namespace ExchangeReader {

// What is wrong with the file and where, in words for the user.
class FormatError : public Error
{
public:
    using Error::Error;
};

// The rules to create, id 0. Throws FormatError.
QVector<SortingRule> rules(const QByteArray &content);

// The entries to create, id 0 and file size 0; the timestamp text is the date-time's text
// form. Accepts "YYYY-MM-DD HH:MM:SS" with an optional fraction of 1 to 6 digits.
// Throws FormatError.
QVector<Log> logs(const QByteArray &content);

}  // namespace ExchangeReader
