// The rule commands of the main window: Add, Remove, Edit and Toggle Rule, and Edit File Types.
// A store failure is shown in a critical box titled after the command and changes nothing.
#include "mainwindow/MainForm.h"

#include "rules/FileTypeDialog.h"
#include "rules/RuleDialog.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QItemSelectionModel>
#include <QSet>
#include <QTableWidget>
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
std::optional<SortingRule> rule_of_current_row(MainForm *form, const QString &title, const QString &no_current_row,
                                               const QString &no_id)
{
    if (!has_selected_cell(form->rules_tab)) {
        MessageBox::warning(form, title, QStringLiteral("No rule selected."));
        return std::nullopt;
    }
    const int row = form->rules_tab->currentRow();
    if (row < 0) {
        MessageBox::warning(form, title, no_current_row);
        return std::nullopt;
    }
    const std::optional<qint64> id = rule_id_at(form->rules_tab, row);
    if (!id) {
        MessageBox::warning(form, title, no_id);
        return std::nullopt;
    }
    try {
        return SortingRule::get_by_id(*id);
    } catch (const DoesNotExist &) {
        MessageBox::warning(form, title, QStringLiteral("Selected rule does not exist."));
        return std::nullopt;
    }
}

// Opens the rule editor for a new (empty) or an existing rule; after a save, refills the table,
// selects the saved rule there and confirms under `title`.
void open_rule_dialog(MainForm *form, const QString &title, const std::optional<SortingRule> &rule,
                      const QString &success)
{
    std::optional<qint64> saved;
    run_command(form, title, [&] {
        RuleDialog dialog(rule, form);
        dialog.setWindowModality(Qt::WindowModal);  // the tray menu stays usable
        if (dialog.exec() == QDialog::Accepted)
            saved = dialog.rule->id;
    });
    if (!saved)
        return;
    form->populate_rules();
    form->select_rule(*saved);
    MessageBox::information(form, title, success);
}

}  // namespace

void MainForm::add_rule()
{
    open_rule_dialog(this, QStringLiteral("Add Rule"), std::nullopt, QStringLiteral("Rule added successfully."));
}

void MainForm::remove_rule()
{
    const QModelIndexList cells = rules_tab->selectionModel()->selectedIndexes();
    if (cells.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("No rule selected."));
        return;
    }
    QSet<int> rows;
    QList<qint64> ids;  // a row without an id is skipped
    for (const QModelIndex &cell : cells) {
        if (rows.contains(cell.row()))
            continue;
        rows.insert(cell.row());
        if (const std::optional<qint64> id = rule_id_at(rules_tab, cell.row()))
            ids << *id;
    }
    // A removed rule is gone for good, and Delete on the table is one key away.
    if (!ids.isEmpty()
        && MessageBox::question(this, QStringLiteral("Remove Rule"),
                                QStringLiteral("Remove the %1 selected rule(s)?").arg(rows.size()),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;

    int successful_deletions = 0;
    // All or nothing: a failure part way leaves every rule in place.
    const bool removed = run_command(this, QStringLiteral("Remove Rule"), [&] {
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
        MessageBox::warning(this, QStringLiteral("Error"),
                            QStringLiteral("No valid rules were selected or rules do not exist."));
        return;
    }
    populate_rules();
    MessageBox::information(this, QStringLiteral("Success"),
                            QStringLiteral("%1 rule(s) removed successfully.").arg(successful_deletions));
}

void MainForm::edit_rule()
{
    const QString title = QStringLiteral("Edit Rule");
    std::optional<SortingRule> rule;
    run_command(this, title, [&] {
        rule = rule_of_current_row(this, title, QStringLiteral("Please select a rule to edit."),
                                   QStringLiteral("Invalid rule ID."));
    });
    if (rule)
        open_rule_dialog(this, title, rule, QStringLiteral("Rule updated successfully."));
}

void MainForm::toggle_rule()
{
    const QString title = QStringLiteral("Toggle Rule");
    std::optional<SortingRule> rule;
    const bool toggled = run_command(this, title, [&] {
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
    MessageBox::information(this, title,
                            QStringLiteral("Rule successfully %1.")
                                .arg(rule->enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

void MainForm::manage_file_types()
{
    // Over the main window, so that it opens centred there and leaves the tray menu usable.
    run_command(this, QStringLiteral("Edit File Types"), [this] {
        FileTypeDialog dialog(this);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.exec();
    });
}
