#pragma once

#include <QtTest>

// QVERIFY_THROWS_EXCEPTION(type, expression) came with Qt 6.3, which deprecates the older
// QVERIFY_EXCEPTION_THROWN(expression, type); Qt 5 has only the older one.
#if QT_VERSION < QT_VERSION_CHECK(6, 3, 0)
#define QVERIFY_THROWS_EXCEPTION(exceptiontype, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), exceptiontype)
#endif
