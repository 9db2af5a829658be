#pragma once

#include <QString>
#include <QWidget>

class SetupWindow;
class QTabWidget;

// The setup guide: creates a sort folder with category folders in the saved watch folder,
// registers the categories' extensions as file types and adds a rule for each.
class FolderSetupWindow : public QWidget
{
    Q_OBJECT

public:
    // Works in `folder`, the saved watch folder when the guide opens, and refreshes the tabs of
    // `main_form`. A window of its own also with a parent; given the main window as its parent,
    // it is freed with it.
    FolderSetupWindow(const QString &folder, SetupWindow *main_form, QWidget *parent = nullptr);

    QString desktop_path;
    SetupWindow *main_form = nullptr;
    QTabWidget *tabs = nullptr;

    // Runs the setup for "Basic" or "Advanced"; once it is complete, the guide closes.
    void create_default_folders(const QString &level);
    // The sort folder's name, asked with "SORT" filled in; "SORT" also when the prompt is
    // cancelled or left empty.
    QString get_sort_folder_name();

private:
    void initUI();
    QWidget *make_tab(const QString &title, const QString &description, const QString &level);
    // Both return false, after saying why, when a folder can't be made; store failures throw.
    bool make_sort_folder(const QString &sort_folder);
    bool add_categories(const QString &level, const QString &sort_folder);
    void refresh_main_form();
};
