#pragma once

#include "store/SortingRule.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

// The rule editor: writes a new rule or changes an existing one, and closes with Accepted
// once the rule is stored.
class RuleDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the known file types; throws DatabaseError when they can't be read.
    explicit RuleDialog(const std::optional<SortingRule> &rule = std::nullopt, QWidget *parent = nullptr);

    // The rule being edited, empty for a new one; after a save, the rule as stored.
    std::optional<SortingRule> rule;
    // Whether the save added a rule: a new one, or an edit whose rule was removed meanwhile and
    // which the user chose to keep as a new rule.
    bool created = false;
    QLineEdit *keywordInput = nullptr;
    QComboBox *fileTypeInput = nullptr;
    QLineEdit *destinationInput = nullptr;
    QComboBox *priorityInput = nullptr;

    void loadFileTypes();
    void selectDestination();
    void saveRule();

private:
    void showRule();
};
