#pragma once

#include "core/Result.h"

#include <QString>

// A result as the tables of cases name it: empty when it succeeded, otherwise the failure's text
// (which is never empty).
template <typename T>
QString failure_text(const Result<T> &result)
{
    return result.ok() ? QString() : result.error().text();
}
