#pragma once

#include "store/RuleOrder.h"

#include <QTableWidget>

class QTabWidget;

// The Rules tab: one row per sorting rule, in the order the rules are tried (ascending priority,
// equal priorities in the order they were added), and the commands that work on it (Add, Remove,
// Edit and Toggle Rule, Move Up and Down) and on the file types. Its message boxes and dialogs
// belong to the window that shows the tab.
class RulesTab : public QTableWidget
{
    Q_OBJECT

public:
    explicit RulesTab(QWidget *parent = nullptr);

    // Adds the tab "Rules" to `tabs`.
    void add_to(QTabWidget *tabs);

    // Emits rules_shown once the table shows the rules as stored.
    void populate_rules();
    // Selects the row of the rule with this id and scrolls it into view, when the table has it.
    void select_rule(qint64 id);

    // A store failure is shown in a critical box titled after the command and changes nothing.
    void add_rule();
    void remove_rule();
    void edit_rule();
    void toggle_rule();
    // The current row's rule one place earlier or later in the order, by as few changes of
    // priorities as that needs; it stays the current row. At the end of the order, nothing.
    void move_rule_up();
    void move_rule_down();
    void manage_file_types();

signals:
    // The rules were read again: after a change by a command of this tab or from elsewhere.
    void rules_shown();

private:
    void move_rule(RuleOrder::Direction direction, const QString &title);
};
