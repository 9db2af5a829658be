#include "rules/RuleDialog.h"

#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/Keyword.h"
#include "store/FileTypes.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QAbstractItemView>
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
    // Each label names its field, also to a screen reader.
    const auto label = [layout](const QString &text, QWidget *field) {
        auto *made = new QLabel(text);
        made->setBuddy(field);
        layout->addWidget(made);
    };
    keywordInput = new QLineEdit;
    label(QStringLiteral("Keyword (* for all files):"), keywordInput);
    layout->addWidget(keywordInput);

    fileTypeInput = new QComboBox;
    label(QStringLiteral("File Type:"), fileTypeInput);
    fileTypeInput->setEditable(true);
    // Qt's inline completion would turn "pd" or "PDF" into a known "pdf"; typed text is kept as
    // typed, and the list still offers the known types.
    fileTypeInput->setCompleter(nullptr);
    fileTypeInput->lineEdit()->setAccessibleName(QStringLiteral("File Type"));
    fileTypeInput->view()->setAccessibleName(QStringLiteral("Known file types"));
    layout->addWidget(fileTypeInput);

    auto *destination_row = new QHBoxLayout;
    destinationInput = new QLineEdit;
    label(QStringLiteral("Destination:"), destinationInput);
    auto *select_button = new QPushButton(QStringLiteral("Select Folder"));
    // Enter saves the rule; only a click opens the folder chooser.
    select_button->setAutoDefault(false);
    connect(select_button, &QPushButton::clicked, this, &RuleDialog::selectDestination);
    destination_row->addWidget(destinationInput);
    destination_row->addWidget(select_button);
    layout->addLayout(destination_row);

    priorityInput = new QComboBox;
    label(QStringLiteral("Priority:"), priorityInput);
    // 0 is the priority of the setup guide's rules.
    for (int priority = 0; priority <= 10; ++priority)
        priorityInput->addItem(QString::number(priority));
    priorityInput->setCurrentIndex(priorityInput->findText(QStringLiteral("1")));
    priorityInput->view()->setAccessibleName(QStringLiteral("Priorities"));
    layout->addWidget(priorityInput);
    const QString order = QStringLiteral("Rules with lower numbers run first");
    layout->addWidget(new QLabel(order));
    priorityInput->setAccessibleDescription(order);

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

    const QString priority = QString::number(rule->priority);
    if (priorityInput->findText(priority) < 0) {
        // A priority outside the list (from Move Up or Down, or an import) gets an item of its
        // own, in order, so it is shown and kept unless another is picked.
        priorityInput->insertItem(rule->priority < 0 ? 0 : priorityInput->count(), priority);
    }
    priorityInput->setCurrentIndex(priorityInput->findText(priority));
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
    // The sorting compares the type with a file's extension, which has no dot and is in lower case.
    const QString file_type = FileTypes::normalized(fileTypeInput->currentText());
    const QString destination = destinationInput->text();
    const int priority = priorityInput->currentText().toInt();
    // A keyword that does not compile, or that no search could keep to its budget, would match no
    // file and log an error for every one.
    if (keyword != QLatin1String("*")) {
        const Keyword compiled(keyword);
        if (compiled.fault() == Keyword::Fault::TooCostly) {
            MessageBox::warning(this, windowTitle(),
                                QStringLiteral("The keyword \"%1\" is too costly to search in every file name: %2.\n\n"
                                               "Write a shorter keyword with fewer groups.")
                                    .arg(keyword, compiled.error()));
            return;
        }
        if (!compiled.is_valid()) {
            MessageBox::warning(this, windowTitle(),
                                QStringLiteral("The keyword \"%1\" is not a valid regular expression: %2.\n\n"
                                               "The keyword is searched in the file name as a regular expression. "
                                               "For names ending in .pdf write \\.pdf$; for every file of a type "
                                               "write * and choose the type under File Type.")
                                    .arg(keyword, compiled.error()));
            return;
        }
    }
    // A relative destination such as "~/Documents" would be made below the working folder.
    if (!FilePath::is_absolute(destination)) {
        MessageBox::warning(this, windowTitle(), QStringLiteral("The destination must be an absolute folder path."));
        return;
    }
    const QString title = rule ? QStringLiteral("Edit Rule") : QStringLiteral("Add Rule");
    const auto add = [&] {
        rule = SortingRule::create(keyword, file_type, destination, priority);
        created = true;
    };
    bool removed_meanwhile = false;
    const bool saved = run_command(this, title, [&] {
        if (!rule) {
            add();
            return;
        }
        SortingRule changed = *rule;
        changed.keyword = keyword;
        changed.file_type = file_type;
        changed.destination = destination;
        changed.priority = priority;
        removed_meanwhile = !changed.save();
        if (!removed_meanwhile)
            rule = changed;
    });
    if (!saved)
        return;
    // Remove Rule from the tray, another window or an import took the rule while the editor was
    // open: the edit has no rule left to change, and the user decides whether it is kept.
    if (removed_meanwhile) {
        if (MessageBox::warning(this, title,
                                QStringLiteral("This rule was removed while you were editing it. "
                                               "Save your changes as a new rule?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes) {
            reject();
            return;
        }
        if (!run_command(this, title, add))
            return;
    }
    accept();
}
