/*
 * Builds the setup guide: two tabs, Basic and Advanced, each with a read-only description and a
 * button that runs the setup for its level. Starting asks for a sort folder name and checks that
 * it names one folder. It then creates that folder inside the saved watch folder, together with
 * the basic category folders. Next it walks the categories from SetupCategories, making folders,
 * registering each extension through FileTypes and adding a sorting rule for it. Folder failures
 * are reported by make_folder and stop the walk; store failures are reported through run_command.
 * The main form's rules and logs are reloaded afterwards, whether or not the run completed.
 */
#include "setup/FolderSetupWindow.h"

#include "core/Folders.h"
#include "core/Locations.h"
#include "setup/SetupCategories.h"
#include "setup/SetupWindow.h"
#include "store/FileTypes.h"
#include "store/SortingRule.h"
#include "ui/InputDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Rich text for the Basic tab; make_tab passes it to setHtml on a read-only QTextEdit, so the tags
// are rendered rather than shown.
const QString basic_description =
    QStringLiteral("<p><b>Description:</b> The Basic Setup is the simple way to start. It gives you a few "
                   "general-purpose folders right on your desktop, without a long list of categories or nested "
                   "subfolders.</p>"
                   "<ul>"
                   "<li><b>Documents:</b> all your written material, whatever its format.</li>"
                   "<li><b>Images:</b> screenshots, photos and design files.</li>"
                   "<li><b>Videos:</b> clips, films and screen recordings.</li>"
                   "<li><b>Music and Audio Files:</b> music, podcasts and recordings.</li>"
                   "<li><b>Downloads:</b> the files you download, kept off your desktop.</li>"
                   "</ul>"
                   "<p>Files are sorted into these broad categories by their type, so there are no intricate rules "
                   "or subfolders to look after.</p>"
                   "<p>Whenever you want more detail, you can move on to the Advanced Setup.</p>"
                   "<p>For everyday use, we recommend the Basic Setup.</p>");

// Shown in the Advanced tab in the same way as basic_description.
const QString advanced_description =
    QStringLiteral("<p><b>Description:</b> The Advanced Setup is the thorough choice. It builds a top-level folder "
                   "structure together with a hierarchy of subfolders arranged by file type and category.</p>"
                   "<p>Here's what the Advanced Setup entails:</p>"
                   "<ul>"
                   "<li><b>Document Management:</b> every document format gets a subfolder of its own under "
                   "'Documents'.</li>"
                   "<li><b>Image Categorization:</b> images are arranged by file type, and if you like by source or "
                   "content, such as screenshots, photos or graphics.</li>"
                   "<li><b>Video and Audio Separation:</b> a subfolder for each format, which you can group further "
                   "by genre, series or project.</li>"
                   "<li><b>Programming and Development:</b> folders for programming languages, project files and "
                   "tools.</li>"
                   "<li><b>Archives and Compressed Files:</b> an 'Archives' folder that gathers compressed files.</li>"
                   "<li><b>Specialized Content:</b> places for eBooks, spreadsheets, presentations and 3D models.</li>"
                   "</ul>"
                   "<p>The structure is also ready for <i>smart sorting</i>: ordering files by metadata such as "
                   "creation date, author or project, and by custom rules of your own.</p>"
                   "<p>The setup guides you through each step, and you can adjust the result to the way you work.</p>"
                   "<p>If you handle many kinds of files and want each one in its exact place, we recommend the "
                   "Advanced Setup.</p>");

// A sort folder name must name one folder inside the watch folder, never a path that leads
// elsewhere.
bool is_single_folder_name(const QString &name)
{
    // Traced: "SORT" passes; "   " fails because it trims to empty; "a/b" and "x\\y" fail on a
    // separator; "." and ".." fail because they would resolve to the watch folder or its parent.
    // Only emptiness is checked after trimming, so " x" passes with its leading blank.
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Shared by make_folder's boxes and by run_command's store failure box, so both kinds of failure
// appear under one title.
const QString error_title = QStringLiteral("Setup Error");

// Creates a folder of the run, or says why it can't and returns false.
bool make_folder(QWidget *window, const QString &path)
{
    // On failure the Result's error text goes into the box next to the path, so the user sees both
    // the folder and the reason.
    const Result<> made = Folders::make_path(path);
    if (made.ok())
        return true;
    MessageBox::critical(window, error_title,
                         QStringLiteral("Could not create the folder %1: %2").arg(path, made.error().text()));
    // Callers stop at the first false, so at most one folder failure is reported per run.
    return false;
}

}  // namespace

// Qt::Window makes this a top-level window even though it has a parent. desktop_path is copied
// once here, so a watch folder saved later does not reach an open guide.
FolderSetupWindow::FolderSetupWindow(const QString &folder, SetupWindow *main_form, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , desktop_path(folder)
    , main_form(main_form)
{
    // The tabs are built in the constructor, so the guide is complete before the caller shows it.
    initUI();
}

void FolderSetupWindow::initUI()
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Folder Setup Guide"));
    setWindowIcon(QIcon(Locations::app_icon_file()));
    resize(600, 400);
    setMinimumSize(480, 320);

    auto *layout = new QVBoxLayout(this);
    tabs = new QTabWidget;
    // The third argument becomes both the button text and the level passed to
    // create_default_folders. add_categories compares it with "Advanced", so any other value runs
    // the basic setup.
    tabs->addTab(make_tab(QStringLiteral("Basic Setup"), basic_description, QStringLiteral("Basic")),
                 QStringLiteral("Basic Setup"));
    tabs->addTab(make_tab(QStringLiteral("Advanced Setup"), advanced_description, QStringLiteral("Advanced")),
                 QStringLiteral("Advanced Setup"));
    layout->addWidget(tabs);
}

QWidget *FolderSetupWindow::make_tab(const QString &title, const QString &description, const QString &level)
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);

    auto *heading = new QLabel(QStringLiteral("<h2>%1</h2>").arg(title));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *text = new QTextEdit;
    text->setReadOnly(true);
    text->setHtml(description);
    layout->addWidget(text);

    auto *start = new QPushButton(QStringLiteral("Start %1 Setup").arg(level));
    // level is captured by value, so each button keeps its own level after make_tab returns.
    connect(start, &QPushButton::clicked, this, [this, level] { create_default_folders(level); });
    layout->addWidget(start);
    return tab;
}

QString FolderSetupWindow::get_sort_folder_name()
{
    // The name an empty answer stands for is filled in, so the question shows it.
    const QString sort = QStringLiteral("SORT");
    const std::optional<QString> name = InputDialog::getText(
        this, QStringLiteral("Sort Folder Name"), QStringLiteral("Enter the folder name for sorting:"), sort);
    // Cancel gives no value and an empty answer gives an empty string, and both fall back to
    // "SORT". A name made only of blanks still gets through here and is rejected afterwards by
    // is_single_folder_name.
    if (!name || name->isEmpty())
        return sort;
    return *name;
}

void FolderSetupWindow::create_default_folders(const QString &level)
{
    // An empty saved path would put the tree at the root of the file system.
    if (desktop_path.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("No Watch Folder"),
                            QStringLiteral("No watch folder is saved. Choose one with Set Default Folder first."));
        return;
    }
    // The name is asked only after the empty-path check, so no prompt appears when there is
    // nowhere to put the folder.
    const QString name = get_sort_folder_name();
    if (!is_single_folder_name(name)) {
        MessageBox::warning(this, QStringLiteral("Invalid Folder Name"),
                            QStringLiteral("\"%1\" is not a single folder name. The sort folder name may not "
                                           "contain \"/\" or \"\\\", be \".\" or \"..\", or consist only of blanks.")
                                .arg(name));
        return;
    }
    const QString sort_folder = Locations::join(desktop_path, name);

    const bool existed = QFileInfo::exists(sort_folder);
    // If the sort folder already exists, any answer other than Yes stops the run. With Yes, the
    // sort folder and its basic folders are not made again, but add_categories still runs over
    // them.
    if (existed
        && MessageBox::question(this, QStringLiteral("Setup Incomplete"),
                                QStringLiteral("Folders are already setup. Do you want to add rules now?"))
            != QMessageBox::Yes)
        return;

    bool completed = false;
    // Short-circuit order: when existed is true, make_sort_folder is skipped; when it returns
    // false, add_categories never runs. If a store call throws, completed keeps its false.
    run_command(this, error_title, QStringLiteral("Could not store the file types and rules: %1"),
                [&] { completed = (existed || make_sort_folder(sort_folder)) && add_categories(level, sort_folder); });
    // Nothing is rolled back; after a failure the tabs show what was made before it.
    if (completed)
        MessageBox::information(
            this, QStringLiteral("Setup Complete"),
            QStringLiteral("Setup complete with all specified folders, subfolders, file types, and rules."));
    // Runs after a failure too, so the tabs show whatever was stored before it.
    refresh_main_form();
    // Its work is done, and the Rules tab behind it shows the rules it made. After a failure the
    // guide stays open for another try.
    if (completed)
        close();
}

// The sort folder and the nine basic category folders in it, the same for both levels.
bool FolderSetupWindow::make_sort_folder(const QString &sort_folder)
{
    // The sort folder is made first because the category folders are created inside it.
    if (!make_folder(this, sort_folder))
        return false;
    for (const QString &category : SetupCategories::basic_folders()) {
        if (!make_folder(this, Locations::join(sort_folder, category)))
            return false;
    }
    return true;
}

bool FolderSetupWindow::add_categories(const QString &level, const QString &sort_folder)
{
    // Only the exact string "Advanced" selects the advanced steps.
    const bool advanced = level == QLatin1String("Advanced");
    // Both levels walk the advanced list. Basic skips every category whose name is not among the
    // basic folders, so it works on a subset of the same categories.
    for (const SetupCategory &category : SetupCategories::advanced_folders()) {
        if (!advanced && !SetupCategories::basic_folders().contains(category.name))
            continue;
        const QString category_folder = Locations::join(sort_folder, category.name);
        if (!make_folder(this, category_folder))
            return false;
        for (const QString &extension : category.extensions) {
            // .second is true only when this call created the type. In Basic, a type that was
            // already stored before the guide ran therefore gets no rule either.
            const bool registered_now = FileTypes::get_or_create(extension).second;
            // Basic gives a rule only to a type it registers itself: the first category wins.
            if (!advanced && !registered_now)
                continue;
            QString destination = category_folder;
            if (advanced) {
                // Example: for extension "pdf" in category C, Advanced makes sort_folder/C/pdf and
                // points the rule there; Basic points the rule at sort_folder/C itself.
                destination = Locations::join(category_folder, extension);
                if (!make_folder(this, destination))
                    return false;
            }
            // The returned value is unused. A store failure throws out to run_command in
            // create_default_folders, which leaves completed false.
            SortingRule::get_or_create(QStringLiteral("*"), extension, destination, true);
        }
    }
    // Reached only when every folder of the walk was made.
    return true;
}

void FolderSetupWindow::refresh_main_form()
{
    // main_form is dereferenced without a check, so the guide must be built with a non-null
    // SetupWindow.
    main_form->populate_rules();
    main_form->populate_logs();
}
