#pragma once

#include <QTableWidget>

class QTabWidget;

// The Rules tab: one row per sorting rule, by ascending priority, and the commands that work on
// it (Add, Remove, Edit and Toggle Rule) and on the file types. Its message boxes and dialogs
// belong to the window that shows the tab.
class RulesTab : public QTableWidget
{
    Q_OBJECT

public:
    explicit RulesTab(QWidget *parent = nullptr);

    // Adds the tab "Rules" to `tabs`.
    void add_to(QTabWidget *tabs);

    void populate_rules();
    // Selects the row of the rule with this id and scrolls it into view, when the table has it.
    void select_rule(qint64 id);

    // A store failure is shown in a critical box titled after the command and changes nothing.
    void add_rule();
    void remove_rule();
    void edit_rule();
    void toggle_rule();
    void manage_file_types();
};
