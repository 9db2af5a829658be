// The Rules tab of the main window: one row per sorting rule, by ascending priority.
#include "mainwindow/MainForm.h"

#include "core/DiagnosticLog.h"
#include "store/DatabaseError.h"
#include "store/SortingRule.h"
#include "ui/ElidedTextDelegate.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>

void MainForm::setupRulesTab()
{
    rules_tab->setRowCount(0);
    rules_tab->setColumnCount(5);
    rules_tab->setHorizontalHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("File Type"),
                                          QStringLiteral("Destination"), QStringLiteral("Enabled"),
                                          QStringLiteral("Priority")});
    // The short columns take what their texts need; the destination, a path, the rest.
    rules_tab->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rules_tab->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ElidedTextDelegate::install(rules_tab);
    // A rule changes only through the rule editor, which stores it: text typed into a cell would
    // look saved and be lost at the next refill. A double click, Return or F2 opens the editor.
    rules_tab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(rules_tab, &QTableWidget::cellDoubleClicked, this, &MainForm::edit_rule);
    rules_tab->addActions({actions.menu_edit_rule, actions.menu_remove_rule, actions.menu_toggle_rule});
    rules_tab->setAccessibleName(QStringLiteral("Rules"));
    tab_widget->addTab(rules_tab, QStringLiteral("Rules"));
    tab_widget->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
}

// Reads every rule before touching the table, so a failed read leaves the table as it was.
void MainForm::populate_rules()
{
    QVector<SortingRule> rules;
    try {
        rules = SortingRule::by_priority();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Cannot read the sorting rules: ") + error.text());
        return;
    }
    rules_tab->setRowCount(0);
    rules_tab->setRowCount(rules.size());
    for (int row = 0; row < rules.size(); ++row) {
        const SortingRule &rule = rules[row];
        auto *keyword = new QTableWidgetItem(rule.keyword);
        keyword->setData(Qt::UserRole, rule.id);
        rules_tab->setItem(row, 0, keyword);
        rules_tab->setItem(row, 1, new QTableWidgetItem(rule.file_type));
        rules_tab->setItem(row, 2, new QTableWidgetItem(rule.destination));
        rules_tab->setItem(row, 3, new QTableWidgetItem(rule.enabled ? QStringLiteral("Yes") : QStringLiteral("No")));
        rules_tab->setItem(row, 4, new QTableWidgetItem(QString::number(rule.priority)));
    }
}

void MainForm::select_rule(qint64 id)
{
    for (int row = 0; row < rules_tab->rowCount(); ++row) {
        const QTableWidgetItem *keyword = rules_tab->item(row, 0);
        if (keyword && keyword->data(Qt::UserRole).toLongLong() == id) {
            rules_tab->setCurrentCell(row, 0);
            rules_tab->selectRow(row);
            rules_tab->scrollToItem(keyword);
            return;
        }
    }
}
