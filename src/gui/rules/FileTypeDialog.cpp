#include "rules/FileTypeDialog.h"

#include "core/Locations.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/FileTypes.h"
#include "store/Transaction.h"
#include "ui/InputDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

FileTypeDialog::FileTypeDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowIcon(QIcon(Locations::app_icon_file()));
    setWindowTitle(QStringLiteral("OVRIN:PD - Edit File Types"));

    // Tall enough to show a good part of a long list; the search finds the rest.
    resize(ScreenFit::fitting(QSize(360, 560), parent));
    setMinimumSize(280, 320);

    auto *layout = new QVBoxLayout(this);
    searchField = new QLineEdit;
    searchField->setPlaceholderText(QStringLiteral("Search file types..."));
    searchField->setAccessibleName(QStringLiteral("Search file types"));
    searchField->setClearButtonEnabled(true);
    connect(searchField, &QLineEdit::textChanged, this, &FileTypeDialog::filterFileTypes);
    layout->addWidget(searchField);
    fileTypeList = new QTableWidget(0, 1);
    fileTypeList->setHorizontalHeaderLabels({QStringLiteral("File Type")});
    fileTypeList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fileTypeList->setAccessibleName(QStringLiteral("File types"));
    layout->addWidget(fileTypeList);
    populateFileTypes();

    auto *add_button = new QPushButton(QStringLiteral("Add"));
    connect(add_button, &QPushButton::clicked, this, &FileTypeDialog::addFileType);
    layout->addWidget(add_button);
    auto *remove_button = new QPushButton(QStringLiteral("Remove Selected"));
    connect(remove_button, &QPushButton::clicked, this, &FileTypeDialog::removeSelectedFileType);
    layout->addWidget(remove_button);
}

// Reads before touching the table, so a failed read (DatabaseError, passed on) leaves it as it was.
void FileTypeDialog::populateFileTypes()
{
    const QVector<FileTypes> types = FileTypes::all();
    fileTypeList->setRowCount(0);
    fileTypeList->setRowCount(types.size());
    for (int row = 0; row < types.size(); ++row)
        fileTypeList->setItem(row, 0, new QTableWidgetItem(types[row].file_type));
    filterFileTypes(searchField->text());
}

// Shows the types that contain the text, in any case; a hidden type leaves the selection, so that
// Remove Selected removes only what the user sees.
void FileTypeDialog::filterFileTypes(const QString &text)
{
    for (int row = 0; row < fileTypeList->rowCount(); ++row) {
        const QTableWidgetItem *item = fileTypeList->item(row, 0);
        const bool hidden = !text.isEmpty() && !(item && item->text().contains(text, Qt::CaseInsensitive));
        fileTypeList->setRowHidden(row, hidden);
        if (hidden && item)
            fileTypeList->item(row, 0)->setSelected(false);
    }
}

void FileTypeDialog::addFileType()
{
    const std::optional<QString> typed =
        InputDialog::getText(this, QStringLiteral("Add File Type"), QStringLiteral("File type:"));
    if (!typed)
        return;
    // Stored as the sorting compares it with a file's extension: ".PDF" would never match.
    const QString text = FileTypes::normalized(*typed);
    if (text.isEmpty())
        return;
    run_command(this, QStringLiteral("Add File Type"), [&] {
        try {
            FileTypes::create(text);
        } catch (const DatabaseError &error) {
            if (!error.duplicate())
                throw;
            MessageBox::warning(this, QStringLiteral("Error"),
                                QStringLiteral("The file type \"%1\" already exists.").arg(text));
            return;
        }
        populateFileTypes();
    });
}

void FileTypeDialog::removeSelectedFileType()
{
    // A type that the search hides is not removed, even when Select All took it.
    QList<QTableWidgetItem *> selected = fileTypeList->selectedItems();
    selected.erase(
        std::remove_if(selected.begin(), selected.end(),
                       [this](const QTableWidgetItem *item) { return fileTypeList->isRowHidden(item->row()); }),
        selected.end());
    if (selected.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("No file type selected."));
        return;
    }

    const QString title = QStringLiteral("Edit File Types");
    QSet<QString> removed;
    // All or nothing: a failure part way leaves every type in place.
    const bool stored = run_command(this, title, [&] {
        Transaction transaction(Database::connection());
        for (const QTableWidgetItem *item : selected) {
            const QString text = item->text();
            if (removed.contains(text))
                continue;
            try {
                FileTypes::get_by_text(text).delete_instance();
                removed.insert(text);
            } catch (const DoesNotExist &) { }
        }
        transaction.commit();
    });
    if (!stored)
        return;
    if (removed.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("Selected file types do not exist."));
        return;
    }
    if (!run_command(this, title, [this] { populateFileTypes(); }))
        return;
    MessageBox::information(this, QStringLiteral("Success"),
                            QStringLiteral("%1 file type(s) removed successfully.").arg(removed.size()));
}
