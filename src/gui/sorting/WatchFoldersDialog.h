#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// Lists the watch folders: the current one first, which Set Default Folder changes, then the
// further folders, each with a check box that says whether it is sorted. Adds and removes
// further folders; every change is stored at once and announced by folders_changed.
class WatchFoldersDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the further folders; throws DatabaseError when they can't be read.
    explicit WatchFoldersDialog(const QString &current, QWidget *parent = nullptr);

    void add_folder();
    void remove_folder();

    const QString current;
    QListWidget *folders = nullptr;
    QPushButton *add_button = nullptr;
    QPushButton *remove_button = nullptr;

signals:
    // A further folder was added or removed, or switched on or off.
    void folders_changed();

private:
    // Fills the list anew and selects the further folder with this id, if any.
    void populate(qint64 selected_id = 0);
    void store_enabled(QListWidgetItem *item);
    void selection_changed();
};
