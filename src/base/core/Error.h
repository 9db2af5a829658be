#pragma once

#include <QString>
#include <stdexcept>

// The one base of the failures the program throws; text() is the message for the user, and
// what() holds it in UTF-8 for the sorting worker's catch-alls.
//
// The rule: stores (the databases, the default-path file, the exchange reader) and the sorting of
// a file throw an Error subclass, which a command catches in one place and shows (run_command).
// Where failure is an expected outcome (a folder that can't be made, a file that can't be
// written, a hub that doesn't answer, an update that isn't genuine), the function returns a
// Result (core/Result.h) holding its value or the Error instead.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &text)
        : std::runtime_error(text.toStdString())
        , message(text)
    { }
    QString text() const { return message; }

private:
    QString message;
};
