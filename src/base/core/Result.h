#pragma once

#include "core/Error.h"

#include <optional>
#include <utility>
#include <variant>

// What a step that may fail gives back: its value, or the Error that says why it failed. There is
// no conversion to bool and no empty text that means success: a caller asks ok() and reads
// value() or error(), and one that ignores the result is told so by the compiler.
template <typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : outcome(std::move(value))
    { }
    Result(Error failure)
        : outcome(std::move(failure))
    { }

    bool ok() const { return std::holds_alternative<T>(outcome); }
    // Only after ok().
    const T &value() const & { return std::get<T>(outcome); }
    T &&value() && { return std::get<T>(std::move(outcome)); }
    // Only when not ok().
    const Error &error() const { return std::get<Error>(outcome); }

private:
    std::variant<T, Error> outcome;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    // Success.
    Result() = default;
    Result(Error failure)
        : failure(std::move(failure))
    { }

    bool ok() const { return !failure; }
    // Only when not ok().
    const Error &error() const { return *failure; }

private:
    std::optional<Error> failure;
};
