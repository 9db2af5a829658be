/*
 * Builds the Learned tab: a check that emits enabled_changed when toggled, a read-only table of
 * learned patterns and a Remove button. populate() rebuilds the table from LearnedPattern::all()
 * and keeps each pattern's id in its first cell. remove_selected() reads those ids back to delete
 * the chosen patterns, then calls populate() so the table shows what the store holds afterwards.
 */
#include "learning/LearnedPage.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "learning/LearnedPattern.h"
#include "store/DatabaseError.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString pattern_text(const LearnedPattern &pattern)
{
    // For example, an extension pattern pdf shows as Extension pdf, and a word pattern invoice as
    // Word "invoice".
    return pattern.kind == LearnedPattern::Kind::Extension ? QStringLiteral("Extension %1").arg(pattern.pattern)
                                                           : QStringLiteral("Word \"%1\"").arg(pattern.pattern);
}

QString state_text(LearnedPattern::State state)
{
    switch (state) {
    case LearnedPattern::State::Counting: return QStringLiteral("Counting");
    case LearnedPattern::State::Offered: return QStringLiteral("Offered");
    case LearnedPattern::State::Declined: return QStringLiteral("Declined");
    }
    // Reached only by a value outside the three states, which then shows as an empty cell.
    return QString();
}

}  // namespace

LearnedPage::LearnedPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("learned_page"));
    enabled_check = new QCheckBox(QStringLiteral("Learn rules from the files I move by hand"));
    enabled_check->setObjectName(QStringLiteral("learning_enabled"));
    table = new QTableWidget(0, 4);
    table->setObjectName(QStringLiteral("learned_table"));
    table->setAccessibleName(QStringLiteral("Learned"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Files"), QStringLiteral("Moved To"), QStringLiteral("Moves"), QStringLiteral("State")});
    // Every column fits its content except Moved To, which takes the remaining width.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    remove_button = new QPushButton(QStringLiteral("Remove"));
    remove_button->setObjectName(QStringLiteral("remove_learned"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(enabled_check);
    layout->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove_button);
    layout->addLayout(buttons);

    // The check's toggle is forwarded as the page's own signal, so whoever owns the page decides
    // what turning learning on or off does.
    connect(enabled_check, &QCheckBox::toggled, this, &LearnedPage::enabled_changed);
    connect(remove_button, &QPushButton::clicked, this, &LearnedPage::remove_selected);
}

void LearnedPage::add_to(QTabWidget *tabs)
{
    tabs->addTab(this, QStringLiteral("Learned"));
}

void LearnedPage::populate()
{
    // Cleared first, so rows are never appended to an older fill.
    table->setRowCount(0);
    QVector<LearnedPattern> patterns;
    try {
        patterns = LearnedPattern::all();
    } catch (const DatabaseError &error) {
        // Refilled as moves are counted, in the background: no box for it.
        DiagnosticLog::error(
            QStringLiteral("The Learned tab could not read the program database: %1").arg(error.text()));
        return;
    }
    for (const LearnedPattern &pattern : qAsConst(patterns)) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto *files = new QTableWidgetItem(pattern_text(pattern));
        // The pattern's id is stored on the first cell under Qt::UserRole, and remove_selected
        // reads it back from column 0.
        files->setData(Qt::UserRole, pattern.id);
        table->setItem(row, 0, files);
        table->setItem(row, 1, new QTableWidgetItem(FilePath::shown(pattern.destination)));
        table->setItem(row, 2, new QTableWidgetItem(QString::number(pattern.count)));
        table->setItem(row, 3, new QTableWidgetItem(state_text(pattern.state)));
    }
}

// A removed pattern is counted afresh, and may be offered again.
void LearnedPage::remove_selected()
{
    QSet<int> rows;
    // selectedIndexes gives one index per selected cell, so a fully selected row yields four; the
    // set keeps each row once.
    for (const QModelIndex &cell : table->selectionModel()->selectedIndexes())
        rows.insert(cell.row());
    if (rows.isEmpty()) {
        MessageBox::warning(window(), QStringLiteral("Learned"), QStringLiteral("Nothing selected."));
        return;
    }
    try {
        for (const int row : qAsConst(rows))
            LearnedPattern::remove(table->item(row, 0)->data(Qt::UserRole).toLongLong());
    } catch (const DatabaseError &error) {
        MessageBox::warning(window(), QStringLiteral("Learned"), error.text());
    }
    // Runs after success and failure alike; the loop stops at its first failure, and refilling
    // shows which removals went through.
    populate();
}
