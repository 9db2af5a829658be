#include "rules/RuleDialog.h"

#include "core/FilePath.h"
#include "core/Locations.h"
#include "store/FileTypes.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RuleDialog::RuleDialog(const std::optional<SortingRule> &rule, QWidget *parent)
    : QDialog(parent)
    , rule(rule)
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Add/Edit Rule"));
    setWindowIcon(QIcon(Locations::app_icon_file()));
    // Wide enough for the title and a usual folder path.
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Keyword (* for all files):")));
    keywordInput = new QLineEdit;
    layout->addWidget(keywordInput);

    layout->addWidget(new QLabel(QStringLiteral("File Type:")));
    fileTypeInput = new QComboBox;
    fileTypeInput->setEditable(true);
    // Qt's inline completion would turn "pd" or "PDF" into a known "pdf"; typed text is kept as
    // typed, and the list still offers the known types.
    fileTypeInput->setCompleter(nullptr);
    layout->addWidget(fileTypeInput);

    layout->addWidget(new QLabel(QStringLiteral("Destination:")));
    auto *destination_row = new QHBoxLayout;
    destinationInput = new QLineEdit;
    auto *select_button = new QPushButton(QStringLiteral("Select Folder"));
    // Enter saves the rule; only a click opens the folder chooser.
    select_button->setAutoDefault(false);
    connect(select_button, &QPushButton::clicked, this, &RuleDialog::selectDestination);
    destination_row->addWidget(destinationInput);
    destination_row->addWidget(select_button);
    layout->addLayout(destination_row);

    layout->addWidget(new QLabel(QStringLiteral("Priority:")));
    priorityInput = new QComboBox;
    for (int priority = 1; priority <= 10; ++priority)
        priorityInput->addItem(QString::number(priority));
    layout->addWidget(priorityInput);

    auto *save_button = new QPushButton(QStringLiteral("Save"));
    save_button->setDefault(true);
    connect(save_button, &QPushButton::clicked, this, &RuleDialog::saveRule);
    layout->addWidget(save_button);

    loadFileTypes();
    showRule();
}

void RuleDialog::loadFileTypes()
{
    const QVector<FileTypes> types = FileTypes::all();
    fileTypeInput->clear();
    for (const FileTypes &type : types)
        fileTypeInput->addItem(type.file_type);
}

void RuleDialog::showRule()
{
    if (!rule)
        return;
    keywordInput->setText(rule->keyword);
    destinationInput->setText(rule->destination);

    const int known = fileTypeInput->findText(rule->file_type, Qt::MatchFixedString);
    if (known >= 0) {
        fileTypeInput->setCurrentIndex(known);
    } else {
        // A type that is not among the known ones is shown as it is, so saving keeps it.
        fileTypeInput->setCurrentIndex(-1);
        fileTypeInput->setEditText(rule->file_type);
    }

    if (rule->priority >= 1 && rule->priority <= 10) {
        priorityInput->setCurrentIndex(rule->priority - 1);
    } else {
        // A priority outside 1 to 10 (0 from the setup guide or an import) gets an item of its
        // own, in order, so it is shown and kept unless another is picked.
        const int position = rule->priority < 1 ? 0 : priorityInput->count();
        priorityInput->insertItem(position, QString::number(rule->priority));
        priorityInput->setCurrentIndex(position);
    }
}

void RuleDialog::selectDestination()
{
    const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("Select Destination Folder"));
    if (!folder.isEmpty())
        destinationInput->setText(folder);
}

void RuleDialog::saveRule()
{
    const QString keyword = keywordInput->text();
    const QString file_type = fileTypeInput->currentText();
    const QString destination = destinationInput->text();
    const int priority = priorityInput->currentText().toInt();
    // A relative destination such as "~/Documents" would be made below the working folder.
    if (!FilePath::is_absolute(destination)) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("The destination must be an absolute folder path."));
        return;
    }
    const bool saved = run_command(this, rule ? QStringLiteral("Edit Rule") : QStringLiteral("Add Rule"), [&] {
        if (rule) {
            SortingRule changed = *rule;
            changed.keyword = keyword;
            changed.file_type = file_type;
            changed.destination = destination;
            changed.priority = priority;
            changed.save();
            rule = changed;
        } else {
            SortingRule::create(keyword, file_type, destination, priority);
        }
    });
    if (saved)
        accept();
}
