/*
 * Reads and writes sorting rules through the shared connection. Every read goes through select(),
 * which uses the fixed column list that rule_from() reads by index, so the two must change
 * together. The insert columns likewise match insert_values() position for position, both for
 * create() and for the staged rows of create_many(). find() backs get_or_create(), and save() uses
 * the changed-row count to report whether the rule still existed.
 */
#include "store/SortingRule.h"

#include "store/Database.h"
#include "store/StagedInsert.h"

#include <optional>

namespace {

const QString columns =
    QStringLiteral("\"id\", \"keyword\", \"file_type\", \"destination\", \"enabled\", \"priority\"");
const QString table = QStringLiteral("sortingrule");
// The columns that a new rule gives, in the order of insert_values().
const QStringList insert_columns = {QStringLiteral("keyword"), QStringLiteral("file_type"),
                                    QStringLiteral("destination"), QStringLiteral("enabled"),
                                    QStringLiteral("priority")};

// Any nonzero enabled value reads as true, and the priority is narrowed to int.
SortingRule rule_from(const QSqlQuery &row)
{
    SortingRule rule;
    rule.id = row.value(0).toLongLong();
    rule.keyword = row.value(1).toString();
    rule.file_type = row.value(2).toString();
    rule.destination = row.value(3).toString();
    rule.enabled = row.value(4).toLongLong() != 0;
    rule.priority = row.value(5).toInt();
    return rule;
}

// The clause follows the table name, and its placeholders are bound from `values` in order.
QVector<SortingRule> select(const QString &where_and_order, Connection::Values values = {})
{
    QVector<SortingRule> rules;
    Database::connection().read(QStringLiteral("SELECT %1 FROM \"sortingrule\" %2").arg(columns, where_and_order),
                                values, [&rules](const QSqlQuery &row) { rules.append(rule_from(row)); });
    return rules;
}

// Matches all four values exactly. enabled is bound as 1 or 0, the form that insert_values() and
// save() write, and ORDER BY id with LIMIT 1 picks the oldest of any duplicates.
std::optional<SortingRule> find(const QString &keyword, const QString &file_type, const QString &destination,
                                bool enabled)
{
    const QVector<SortingRule> found =
        select(QStringLiteral("WHERE \"keyword\" = ? AND \"file_type\" = ? AND \"destination\" = ? AND \"enabled\" = ? "
                              "ORDER BY \"id\" LIMIT 1"),
               {keyword, file_type, destination, enabled ? 1 : 0});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

}  // namespace

SortingRule SortingRule::create(const QString &keyword, const QString &file_type, const QString &destination,
                                int priority, bool enabled)
{
    SortingRule rule;
    rule.keyword = keyword;
    rule.file_type = file_type;
    rule.destination = destination;
    rule.enabled = enabled;
    rule.priority = priority;
    // The id stays 0 until the insert returns the new row's id.
    rule.id = Database::connection().insert(
        QStringLiteral(
            "INSERT INTO \"sortingrule\" (\"keyword\", \"file_type\", \"destination\", \"enabled\", \"priority\") "
            "VALUES (?, ?, ?, ?, ?)"),
        rule.insert_values());
    return rule;
}

StagedInsert SortingRule::create_many()
{
    return StagedInsert(table, insert_columns);
}

QVariantList SortingRule::insert_values() const
{
    // enabled is stored as 1 or 0, in the position insert_columns gives it.
    return {keyword, file_type, destination, enabled ? 1 : 0, priority};
}

SortingRule SortingRule::get_by_id(qint64 id)
{
    // An id matches at most one row, so the first result is the rule.
    const QVector<SortingRule> found = select(QStringLiteral("WHERE \"id\" = ?"), {id});
    if (found.isEmpty())
        throw DoesNotExist(QStringLiteral("SortingRule with id %1 does not exist").arg(id));
    return found.first();
}

QVector<SortingRule> SortingRule::by_priority()
{
    // Ties in priority are broken by id; RuleOrder::moved() works on exactly this order.
    return select(QStringLiteral("ORDER BY \"priority\", \"id\""));
}

QVector<SortingRule> SortingRule::enabled_by_priority()
{
    return select(QStringLiteral("WHERE \"enabled\" != 0 ORDER BY \"priority\", \"id\""));
}

QVector<SortingRule> SortingRule::all()
{
    return select(QStringLiteral("ORDER BY \"id\""));
}

// The insert can't fail on a uniqueness constraint ("sortingrule" has no unique index), and as
// one statement it needs no transaction of its own.
std::pair<SortingRule, bool> SortingRule::get_or_create(const QString &keyword, const QString &file_type,
                                                        const QString &destination, bool enabled)
{
    if (const auto existing = find(keyword, file_type, destination, enabled))
        return {*existing, false};
    // A rule created here gets priority 0.
    return {create(keyword, file_type, destination, 0, enabled), true};
}

bool SortingRule::save() const
{
    // change() gives the number of affected rows. 0 means no row had this id, so false is returned
    // and nothing is stored.
    return Database::connection().change(
               QStringLiteral("UPDATE \"sortingrule\" SET \"keyword\" = ?, \"file_type\" = ?, \"destination\" = ?, "
                              "\"enabled\" = ?, \"priority\" = ? WHERE \"id\" = ?"),
               {keyword, file_type, destination, enabled ? 1 : 0, priority, id})
        > 0;
}

void SortingRule::delete_instance() const
{
    // A DELETE that matches no row changes nothing.
    Database::connection().run(QStringLiteral("DELETE FROM \"sortingrule\" WHERE \"id\" = ?"), {id});
}
