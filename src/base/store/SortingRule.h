#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>
#include <utility>

class StagedInsert;

// A sorting rule, table "sortingrule". Record objects are copies: change a field, then save().
struct SortingRule
{
    qint64 id = 0;
    QString keyword;
    QString file_type;
    QString destination;
    bool enabled = true;
    int priority = 0;

    static SortingRule create(const QString &keyword, const QString &file_type, const QString &destination,
                              int priority = 0, bool enabled = true);
    // Many rules created at once, all or none (an import): add() the insert_values() of each in
    // order, then store(). Throws DatabaseError.
    static StagedInsert create_many();
    QVariantList insert_values() const;
    static SortingRule get_by_id(qint64 id);            // throws DoesNotExist
    static QVector<SortingRule> by_priority();          // all rules, priority ascending, then id
    static QVector<SortingRule> enabled_by_priority();  // enabled rules, same order
    static QVector<SortingRule> all();                  // ascending id
    // Finds the first rule (by id) with these four values, or creates it; the flag tells
    // whether it was created.
    static std::pair<SortingRule, bool> get_or_create(const QString &keyword, const QString &file_type,
                                                      const QString &destination, bool enabled);

    // Returns whether the rule's row was still there: false when it was removed meanwhile, and
    // nothing was stored.
    bool save() const;
    void delete_instance() const;
};
