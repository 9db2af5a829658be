#pragma once

#include "ui/MessageBox.h"

#include <QtTest>

// The one message box shown since the last MessageBox::clearShown(), checked whole. Kinds are
// compared by name, so a failure says "Warning" and "Critical" rather than two numbers.
inline const char *kind_name(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Information: return "Information";
    case MessageBox::Kind::Warning: return "Warning";
    case MessageBox::Kind::Critical: return "Critical";
    case MessageBox::Kind::Question: return "Question";
    }
    return "?";
}

inline void expect_box(const QWidget *parent, MessageBox::Kind kind, const QString &title, const QString &text)
{
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::last();
    QCOMPARE(kind_name(box.kind), kind_name(kind));
    QCOMPARE(box.parent, parent);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
}
