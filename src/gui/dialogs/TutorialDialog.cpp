/*
 * Builds a fixed-size tutorial window: a tab widget with one page per topic, and a Close button
 * below it. The constructor creates the tab widget and adds it to the layout before setupTabs
 * fills it. Each topic goes through addTutorialTab, which puts its HTML in a centred, word-wrapped
 * label inside a scroll area, so long text scrolls within its tab. Tabs appear in the order
 * setupTabs adds them.
 */
#include "dialogs/TutorialDialog.h"

#include "core/Locations.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TutorialDialog::TutorialDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Tutorial"));
    // Unlike the About and Donate dialogs, this one takes the program's icon from the file that
    // Locations names.
    setWindowIcon(QIcon(Locations::app_icon_file()));
    setFixedSize(500, 500);

    auto *layout = new QVBoxLayout(this);
    // Created without a parent; adding it to the layout gives it to the dialog. It must exist
    // before setupTabs, whose calls add to it.
    tabWidget = new QTabWidget;
    layout->addWidget(tabWidget);
    setupTabs();

    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
}

void TutorialDialog::setupTabs()
{
    // Each call appends one tab, and the first one added, Introduction, is the tab shown when the
    // dialog opens.
    addTutorialTab(
        QStringLiteral("Introduction"),
        QStringLiteral("<h2>Welcome to the Pindle Application</h2>"
                       "<p>Pindle keeps your files in order by itself, following rules that you shape to your needs. "
                       "Its functions are at hand in the toolbar, and your personal settings are in the menu bar.</p>"
                       "<p>If your Desktop is cluttered, this guide takes you through everything you need to get "
                       "started.</p>"));

    addTutorialTab(
        QStringLiteral("Sorting Rules"),
        QStringLiteral(
            "<h2>Setting Up Sorting Rules</h2>"
            "<p>Rules are the heart of the application: they tell it how to categorise your files and where "
            "to move them, by name, by type or by other criteria.</p>"
            "<h3>Creating a New Rule</h3>"
            "<p>Open the 'Rules' tab and click 'Add Rule' in the toolbar. In the dialog, give the keyword or "
            "the file type and the destination folder.</p>"
            "<h3>Editing an Existing Rule</h3>"
            "<p>Select the rule in the 'Rules' tab, click 'Edit Rule', make your changes and save them.</p>"
            "<h3>Deleting a Rule</h3>"
            "<p>Select the rule and choose 'Remove Rule'.</p>"
            "<p>With a good set of rules, your workspace stays tidy without any effort on your part.</p>"));

    addTutorialTab(
        QStringLiteral("Logs"),
        QStringLiteral("<h2>Monitoring Activity with Logs</h2>"
                       "<p>The 'Logs' tab records every sorting action with its timestamp, a title and a message. Use "
                       "it to track down problems and to check that your files are organised the way you want.</p>"));

    addTutorialTab(
        QStringLiteral("Import/Export"),
        QStringLiteral(
            "<h2>Importing and Exporting Rules and Logs</h2>"
            "<p>Your rules and logs can be exported to JSON files and imported from them.</p>"
            "<h3>Importing</h3>"
            "<p>In the 'File' menu, choose 'Import Rules' or 'Import Logs' and pick the JSON file. This helps "
            "when you set up a new machine or want your settings back.</p>"
            "<h3>Exporting</h3>"
            "<p>Choose 'Export Rules' or 'Export Logs' in the 'File' menu. This is handy for backups and for "
            "sharing your configuration with others.</p>"));

    addTutorialTab(
        QStringLiteral("Customization"),
        QStringLiteral(
            "<h2>Customizing the Application's Theme</h2>"
            "<p>The theme selection box in the toolbar changes the look of the interface, with themes such as "
            "'Dark Mode' and 'Light Mode'. Switching themes can make things easier to see and reduce eye "
            "strain.</p>"));

    // The '&amp;' in this text is how the markup writes an ampersand, since the label renders it
    // as rich text.
    addTutorialTab(
        QStringLiteral("Utilities"),
        QStringLiteral("<h2>Utility Features</h2>"
                       "<p>Beyond sorting, Pindle offers a few features that make everyday work easier.</p>"
                       "<h3>Create Defaults</h3>"
                       "<p>This toolbar command sets up a default sorting structure of common folders, such as "
                       "'Documents', 'Images' and 'Videos', on your Desktop or in a location you choose.</p>"
                       "<h3>Setting the Default Folder</h3>"
                       "<p>Choose the folder that Pindle monitors with the '&amp;Set Default Folder' command in the "
                       "toolbar.</p>"
                       "<p>Together, these features help you get the most out of Pindle.</p>"));
}

void TutorialDialog::addTutorialTab(const QString &title, const QString &content)
{
    // The content goes in as HTML without escaping, so its tags render, and the div centres every
    // block of it.
    auto *label = new QLabel(QStringLiteral("<div align=\"center\">%1</div>").arg(content));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // AlignTop keeps a short text at the top of the scroll area instead of centring it vertically.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *area = new QScrollArea;
    // The label follows the area's width, so word wrap breaks lines there, and only a text taller
    // than the tab scrolls, vertically.
    area->setWidgetResizable(true);
    area->setWidget(label);

    // A plain page holds the scroll area, so the tab shows the layout's margins around it.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(area);
    tabWidget->addTab(page, title);
}
