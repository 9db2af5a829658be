#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

// Lists the known file types, the choices of the rule editor's file-type box, and adds and
// removes them.
class FileTypeDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the known file types; throws DatabaseError when they can't be read.
    explicit FileTypeDialog(QWidget *parent = nullptr);

    QLineEdit *searchField = nullptr;
    QTableWidget *fileTypeList = nullptr;

    void populateFileTypes();
    void filterFileTypes(const QString &text);
    void addFileType();
    void removeSelectedFileType();
};
