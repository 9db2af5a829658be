#include "sorting/UndoCommand.h"

#include "sorting/SortingWindow.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QProgressDialog>
#include <QtConcurrent>
#include <memory>

namespace {

const QString title = QStringLiteral("Undo Last Run");
const int reasons_shown = 15;

QString files(int count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString summary_text(const UndoRun::Summary &summary, int asked)
{
    if (summary.stayed.isEmpty())
        return QStringLiteral("Moved %1 back where %2 came from.")
            .arg(files(summary.moved_back), asked == 1 ? QStringLiteral("it") : QStringLiteral("they"));
    QString text;
    if (summary.moved_back > 0)
        text = QStringLiteral("Moved %1 of %2 back; %3 stayed:")
                   .arg(summary.moved_back)
                   .arg(files(asked))
                   .arg(summary.stayed.size());
    else if (asked == 1)
        text = QStringLiteral("The file of the last run could not be moved back:");
    else
        text = QStringLiteral("None of the %1 of the last run could be moved back:").arg(files(asked));
    text += QStringLiteral("\n\n") + summary.stayed.mid(0, reasons_shown).join(QLatin1Char('\n'));
    if (summary.stayed.size() > reasons_shown)
        text += QStringLiteral("\n... and %1 more.").arg(summary.stayed.size() - reasons_shown);
    return text;
}

}  // namespace

UndoCommand::UndoCommand(SortingWindow &window, QObject *parent)
    : QObject(parent)
    , window(window)
{ }

UndoCommand::~UndoCommand()
{
    stop_undo();
}

void UndoCommand::undo_last_run()
{
    QWidget *parent = window.widget();
    std::unique_ptr<UndoRun> latest;
    if (!run_command(parent, title, QStringLiteral("Cannot read the journal of moves: %1"), [&] {
            // Called on the thread that moves the files back.
            latest = std::make_unique<UndoRun>([this] {
                QMetaObject::invokeMethod(
                    this, [this] { window.logs_updated(); }, Qt::QueuedConnection);
            });
        }))
        return;
    if (latest->run_size() == 0) {
        MessageBox::information(parent, title, QStringLiteral("No sorting run has moved a file yet."));
        return;
    }
    const int asked = latest->pending();
    if (asked == 0) {
        MessageBox::information(parent, title, QStringLiteral("The last run has already been undone."));
        return;
    }
    if (MessageBox::question(parent, title,
                             QStringLiteral("Move %1 of the last run back where %2 came from?")
                                 .arg(files(asked), asked == 1 ? QStringLiteral("it") : QStringLiteral("they")))
        != QMessageBox::Yes)
        return;

    // The files move on the thread pool (a copy across volumes takes a while) while the window's
    // event loop goes on; the end is taken up once the undo has finished.
    undo = std::move(latest);
    window.enable_moving_commands(false);
    auto *progress =
        new QProgressDialog(QStringLiteral("Moving %1 back ...").arg(files(asked)), QString(), 0, 0, parent);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);  // the tray menu stays usable, and its Close ends the undo
    progress->setMinimumDuration(0);
    undo_watcher = new QFutureWatcher<UndoRun::Summary>(this);
    connect(undo_watcher, &QFutureWatcherBase::finished, this, [this, progress, asked] {
        delete progress;
        undo_ended(asked);
    });
    undo_watcher->setFuture(QtConcurrent::run([run = undo.get()] { return run->carry_out(); }));
    progress->show();
}

void UndoCommand::undo_ended(int asked)
{
    const UndoRun::Summary summary = undo_watcher->result();
    undo_watcher->deleteLater();
    undo_watcher = nullptr;
    undo.reset();
    window.enable_moving_commands(true);
    if (!summary.failure.isEmpty()) {
        MessageBox::critical(
            window.widget(), title,
            QStringLiteral("The undo stopped after %1: %2").arg(files(summary.moved_back), summary.failure));
        return;
    }
    if (summary.stayed.isEmpty())
        MessageBox::information(window.widget(), title, summary_text(summary, asked));
    else
        MessageBox::warning(window.widget(), title, summary_text(summary, asked));
}

// The window is going (the program quits): the file being moved back is finished, and nothing
// further; the files not reached yet stay where the run put them and can be undone at the next start.
void UndoCommand::stop_undo()
{
    if (!undo_watcher)
        return;
    undo_watcher->disconnect(this);  // no summary box while the program ends
    undo->stop();
    undo_watcher->waitForFinished();
}
