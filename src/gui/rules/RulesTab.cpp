#include "rules/RulesTab.h"

#include "core/DiagnosticLog.h"
#include "rules/FileTypeDialog.h"
#include "rules/RuleDialog.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/ElidedTextDelegate.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTabWidget>
#include <optional>

namespace {

// The record id kept in column 0 of a row, if the row has one.
std::optional<qint64> rule_id_at(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 0);
    if (!item)
        return std::nullopt;
    bool ok = false;
    const qint64 id = item->data(Qt::UserRole).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

bool has_selected_cell(const QTableWidget *table)
{
    return !table->selectionModel()->selectedIndexes().isEmpty();
}

// The stored rule of the table's current row, for Edit and Toggle Rule; after a warning under
// `title` when there is none, nothing. Other store failures reach the caller.
std::optional<SortingRule> rule_of_current_row(QTableWidget *table, const QString &title, const QString &no_current_row,
                                               const QString &no_id)
{
    QWidget *window = table->window();
    if (!has_selected_cell(table)) {
        MessageBox::warning(window, title, QStringLiteral("No rule selected."));
        return std::nullopt;
    }
    const int row = table->currentRow();
    if (row < 0) {
        MessageBox::warning(window, title, no_current_row);
        return std::nullopt;
    }
    const std::optional<qint64> id = rule_id_at(table, row);
    if (!id) {
        MessageBox::warning(window, title, no_id);
        return std::nullopt;
    }
    try {
        return SortingRule::get_by_id(*id);
    } catch (const DoesNotExist &) {
        MessageBox::warning(window, title, QStringLiteral("Selected rule does not exist."));
        return std::nullopt;
    }
}

// Opens the rule editor for a new (empty) or an existing rule; after a save, refills the table,
// selects the saved rule there and confirms what was stored: an added rule (also an edit of a
// rule removed meanwhile, kept as a new one) or an updated one.
void open_rule_dialog(RulesTab *table, const QString &title, const std::optional<SortingRule> &rule)
{
    QWidget *window = table->window();
    std::optional<qint64> saved;
    bool created = false;
    run_command(window, title, [&] {
        RuleDialog dialog(rule, window);
        dialog.setWindowModality(Qt::WindowModal);  // the tray menu stays usable
        if (dialog.exec() == QDialog::Accepted) {
            saved = dialog.rule->id;
            created = dialog.created;
        }
    });
    if (!saved)
        return;
    table->populate_rules();
    table->select_rule(*saved);
    if (created)
        MessageBox::information(window, QStringLiteral("Add Rule"), QStringLiteral("Rule added successfully."));
    else
        MessageBox::information(window, QStringLiteral("Edit Rule"), QStringLiteral("Rule updated successfully."));
}

}  // namespace

RulesTab::RulesTab(QWidget *parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("rules_tab"));
    setRowCount(0);
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("File Type"), QStringLiteral("Destination"),
                               QStringLiteral("Enabled"), QStringLiteral("Priority")});
    // The short columns take what their texts need; the destination, a path, the rest.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ElidedTextDelegate::install(this);
    // A rule changes only through the rule editor, which stores it: text typed into a cell would
    // look saved and be lost at the next refill. A double click, Return or F2 opens the editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::cellDoubleClicked, this, &RulesTab::edit_rule);
    setAccessibleName(QStringLiteral("Rules"));
}

void RulesTab::add_to(QTabWidget *tabs)
{
    tabs->addTab(this, QStringLiteral("Rules"));
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
}

// Reads every rule before touching the table, so a failed read leaves the table as it was.
void RulesTab::populate_rules()
{
    QVector<SortingRule> rules;
    try {
        rules = SortingRule::by_priority();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the sorting rules: ") + error.text());
        return;
    }
    setRowCount(0);
    setRowCount(rules.size());
    for (int row = 0; row < rules.size(); ++row) {
        const SortingRule &rule = rules[row];
        auto *keyword = new QTableWidgetItem(rule.keyword);
        keyword->setData(Qt::UserRole, rule.id);
        setItem(row, 0, keyword);
        setItem(row, 1, new QTableWidgetItem(rule.file_type));
        setItem(row, 2, new QTableWidgetItem(rule.destination));
        setItem(row, 3, new QTableWidgetItem(rule.enabled ? QStringLiteral("Yes") : QStringLiteral("No")));
        setItem(row, 4, new QTableWidgetItem(QString::number(rule.priority)));
    }
    emit rules_shown();
}

void RulesTab::select_rule(qint64 id)
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *keyword = item(row, 0);
        if (keyword && keyword->data(Qt::UserRole).toLongLong() == id) {
            setCurrentCell(row, 0);
            selectRow(row);
            scrollToItem(keyword);
            return;
        }
    }
}

void RulesTab::add_rule()
{
    open_rule_dialog(this, QStringLiteral("Add Rule"), std::nullopt);
}

void RulesTab::remove_rule()
{
    QWidget *window = this->window();
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty()) {
        MessageBox::warning(window, QStringLiteral("Error"), QStringLiteral("No rule selected."));
        return;
    }
    QSet<int> rows;
    QList<qint64> ids;  // a row without an id is skipped
    for (const QModelIndex &cell : cells) {
        if (rows.contains(cell.row()))
            continue;
        rows.insert(cell.row());
        if (const std::optional<qint64> id = rule_id_at(this, cell.row()))
            ids << *id;
    }
    // A removed rule is gone for good, and Delete on the table is one key away.
    if (!ids.isEmpty()
        && MessageBox::question(window, QStringLiteral("Remove Rule"),
                                QStringLiteral("Remove the %1 selected rule(s)?").arg(rows.size()),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;

    int successful_deletions = 0;
    // All or nothing: a failure part way leaves every rule in place.
    const bool removed = run_command(window, QStringLiteral("Remove Rule"), [&] {
        Transaction transaction(Database::connection());
        for (const qint64 id : ids) {
            try {
                SortingRule::get_by_id(id).delete_instance();
                ++successful_deletions;
            } catch (const DoesNotExist &) { }
        }
        transaction.commit();
    });
    if (!removed)
        return;
    if (successful_deletions == 0) {
        MessageBox::warning(window, QStringLiteral("Error"),
                            QStringLiteral("No valid rules were selected or rules do not exist."));
        return;
    }
    populate_rules();
    MessageBox::information(window, QStringLiteral("Success"),
                            QStringLiteral("%1 rule(s) removed successfully.").arg(successful_deletions));
}

void RulesTab::edit_rule()
{
    const QString title = QStringLiteral("Edit Rule");
    std::optional<SortingRule> rule;
    run_command(window(), title, [&] {
        rule = rule_of_current_row(this, title, QStringLiteral("Please select a rule to edit."),
                                   QStringLiteral("Invalid rule ID."));
    });
    if (rule)
        open_rule_dialog(this, title, rule);
}

void RulesTab::toggle_rule()
{
    const QString title = QStringLiteral("Toggle Rule");
    std::optional<SortingRule> rule;
    const bool toggled = run_command(window(), title, [&] {
        rule = rule_of_current_row(this, title, QStringLiteral("Please select a rule to toggle."),
                                   QStringLiteral("Invalid rule selected."));
        if (!rule)
            return;
        rule->enabled = !rule->enabled;
        rule->save();
        populate_rules();
    });
    if (!toggled || !rule)
        return;
    MessageBox::information(window(), title,
                            QStringLiteral("Rule successfully %1.")
                                .arg(rule->enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

void RulesTab::move_rule_up()
{
    move_rule(RuleOrder::Direction::Up, QStringLiteral("Move Up"));
}

void RulesTab::move_rule_down()
{
    move_rule(RuleOrder::Direction::Down, QStringLiteral("Move Down"));
}

void RulesTab::move_rule(RuleOrder::Direction direction, const QString &title)
{
    std::optional<SortingRule> rule;
    bool moved = false;
    run_command(window(), title, [&] {
        rule = rule_of_current_row(this, title, QStringLiteral("Please select a rule to move."),
                                   QStringLiteral("Invalid rule selected."));
        if (!rule)
            return;
        try {
            moved = RuleOrder::move(rule->id, direction);
        } catch (const DoesNotExist &) {
            MessageBox::warning(window(), title, QStringLiteral("Selected rule does not exist."));
        }
    });
    if (!moved)
        return;
    populate_rules();
    select_rule(rule->id);
}

void RulesTab::manage_file_types()
{
    // Over the main window, so that it opens centred there and leaves the tray menu usable.
    run_command(window(), QStringLiteral("Edit File Types"), [this] {
        FileTypeDialog dialog(window());
        dialog.setWindowModality(Qt::WindowModal);
        dialog.exec();
    });
}
