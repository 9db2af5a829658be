/*
 * Shows the current watch folder in the first row, then every further folder from
 * WatchFolder::all() with a check box. Adding, removing or checking a folder is written to the
 * store through run_command first; only when that succeeds is folders_changed emitted, and the
 * list is then refilled from the store. Each row keeps its further folder's id under kIdRole, and
 * the 0 of the first row is how remove_folder and selection_changed keep the current folder from
 * being removed.
 */
#include "sorting/WatchFoldersDialog.h"

#include "core/FilePath.h"
#include "core/Locations.h"
#include "store/WatchFolder.h"
#include "ui/ElidedTextDelegate.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Watch Folders");
constexpr int kIdRole = Qt::UserRole;  // the further folder's id; 0 on the current watch folder
}  // namespace

WatchFoldersDialog::WatchFoldersDialog(const QString &current, QWidget *parent)
    : QDialog(parent)
    , current(current)
{
    setWindowIcon(QIcon(Locations::app_icon_file()));
    setWindowTitle(QStringLiteral("OVRIN:PD - Watch Folders"));
    resize(ScreenFit::fitting(QSize(560, 340), parent));
    setMinimumSize(400, 260);

    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Files in every checked folder are sorted by the same rules. The current "
                                           "watch folder comes first; Set Default Folder changes it."));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    folders = new QListWidget;
    folders->setAccessibleName(QStringLiteral("Watch folders"));
    folders->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long path is cut in the middle, so that its last folder stays in view.
    ElidedTextDelegate::install(folders);
    layout->addWidget(folders);

    auto *buttons = new QHBoxLayout;
    add_button = new QPushButton(QStringLiteral("&Add…"));
    add_button->setAccessibleName(QStringLiteral("Add watch folder"));
    remove_button = new QPushButton(QStringLiteral("&Remove"));
    remove_button->setAccessibleName(QStringLiteral("Remove watch folder"));
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close);
    close->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close"));
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(add_button, &QPushButton::clicked, this, &WatchFoldersDialog::add_folder);
    connect(remove_button, &QPushButton::clicked, this, &WatchFoldersDialog::remove_folder);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(folders, &QListWidget::itemChanged, this, &WatchFoldersDialog::store_enabled);
    connect(folders, &QListWidget::itemSelectionChanged, this, &WatchFoldersDialog::selection_changed);

    populate();
}

void WatchFoldersDialog::populate(qint64 selected_id)
{
    // Read before the list is cleared, so that a throw from WatchFolder::all leaves the rows shown
    // as they were.
    const QVector<WatchFolder> further = WatchFolder::all();
    // Filling the list is no change of the user's.
    const QSignalBlocker blocker(folders);
    folders->clear();
    auto *first = new QListWidgetItem(FilePath::shown(current) + QStringLiteral("  (current watch folder)"));
    // The first row has no ItemIsUserCheckable flag, so it shows no check box and the user can't
    // switch it off.
    first->setData(kIdRole, qint64(0));
    first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    folders->addItem(first);
    for (const WatchFolder &folder : further) {
        auto *item = new QListWidgetItem(FilePath::shown(folder.path));
        item->setData(kIdRole, folder.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(folder.enabled ? Qt::Checked : Qt::Unchecked);
        folders->addItem(item);
        // Only the further row whose id equals `selected_id` is made current; the first row is
        // never selected this way.
        if (folder.id == selected_id)
            folders->setCurrentItem(item);
    }
    // The blocker kept itemSelectionChanged from firing while the rows were rebuilt, so the Remove
    // button is brought up to date here by hand.
    selection_changed();
}

void WatchFoldersDialog::add_folder()
{
    const QString folder =
        FileDialog::getExistingDirectory(this, QStringLiteral("Add Watch Folder"), Locations::user_profile());
    // An empty path means the folder dialog was cancelled.
    if (folder.isEmpty())
        return;
    QString refusal;
    // The chosen folder is checked against the current folder and every stored further folder; a
    // non-empty refusal is shown as a warning and nothing is stored.
    if (!run_command(this, kTitle, [&] { refusal = WatchFolder::refusal(folder, current, WatchFolder::all()); }))
        return;
    if (!refusal.isEmpty()) {
        MessageBox::warning(this, kTitle, refusal);
        return;
    }
    WatchFolder added;
    if (!run_command(this, kTitle, [&] { added = WatchFolder::create(folder); }))
        return;
    // Emitted once the folder is stored, before the refill, so listeners learn of the change even
    // if reading the list again fails.
    emit folders_changed();
    run_command(this, kTitle, [&] { populate(added.id); });
    // The new folder is the current row, ready for its check box.
    folders->setFocus();
}

void WatchFoldersDialog::remove_folder()
{
    const QListWidgetItem *item = folders->currentItem();
    // With no current row, or with the current watch folder's row, the id is 0 and nothing is
    // removed.
    const qint64 id = item ? item->data(kIdRole).toLongLong() : 0;
    if (id == 0)
        return;
    WatchFolder folder;
    folder.id = id;
    if (!run_command(this, kTitle, [&] { folder.delete_instance(); }))
        return;
    emit folders_changed();
    // The list is refilled with no row to select, since the removed folder is gone.
    run_command(this, kTitle, [&] { populate(); });
}

void WatchFoldersDialog::store_enabled(QListWidgetItem *item)
{
    WatchFolder folder;
    folder.id = item->data(kIdRole).toLongLong();
    const bool enabled = item->checkState() == Qt::Checked;
    // If storing fails, the list is refilled from the store with this row selected, so its check
    // box shows the stored state again, and folders_changed is not emitted.
    if (!run_command(this, kTitle, [&] { folder.set_enabled(enabled); })) {
        // The list shows what is stored.
        run_command(this, kTitle, [&] { populate(folder.id); });
        return;
    }
    emit folders_changed();
}

// The current watch folder is changed by Set Default Folder, never removed here.
void WatchFoldersDialog::selection_changed()
{
    const QListWidgetItem *item = folders->currentItem();
    // A row can be current without being selected, so both are required, and the first row's id of
    // 0 keeps Remove off for it.
    remove_button->setEnabled(item && item->isSelected() && item->data(kIdRole).toLongLong() != 0);
}
