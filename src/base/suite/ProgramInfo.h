#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

// A program info record: named values in order, as a row of `program_info` holds them or as the
// hub sends them.
struct ProgramInfo
{
    // The twelve members in the order in which records are stored, compared and shown.
    static const QStringList &member_names();

    QVector<QPair<QString, QVariant>> members;

    // The value under a name; empty when the record lacks the name.
    std::optional<QVariant> value(const QString &name) const;
    // A value as text: a number in its decimal form, a text unchanged.
    static QString text_of(const QVariant &value);
};
