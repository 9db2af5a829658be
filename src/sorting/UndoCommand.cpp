// The Sorting menu's "Undo Last Run" command of MainForm.
#include "app/MainForm.h"

#include "sorting/SortingThread.h"
#include "sorting/UndoRun.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

const QString title = QStringLiteral("Undo Last Run");
// Caps the reasons listed. With 20 files that stayed, 15 lines are shown, followed by "... and 5
// more."
const int reasons_shown = 15;

QString files(int count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString summary_text(const UndoRun::Summary &summary, int asked)
{
    // The pronoun follows the number asked for, not moved_back. For example, 3 asked gives "Moved
    // 3 files back where they came from."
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

void MainForm::undo_last_run()
{
    if (sorting_thread && sorting_thread->isRunning()) {
        MessageBox::warning(this, QStringLiteral("Sorting in Progress"),
                            QStringLiteral("Sorting is currently active. Please stop it before undoing the last run."));
        return;
    }
    std::unique_ptr<UndoRun> undo;
    // The UndoRun is built inside run_command. When that reports a failure, the command ends here
    // without using undo.
    if (!run_command(this, title, QStringLiteral("Cannot read the journal of moves: %1"), [&] {
            // Called on the thread that moves the files back.
            undo = std::make_unique<UndoRun>(
                [this] { QMetaObject::invokeMethod(this, &MainForm::logs_updated_signal, Qt::QueuedConnection); });
        }))
        return;
    // An empty run means no sorting run has moved anything yet. A non-empty run with nothing
    // pending has already been undone. The two cases are told apart so each gets its own message.
    if (undo->run_size() == 0) {
        MessageBox::information(this, title, QStringLiteral("No sorting run has moved a file yet."));
        return;
    }
    const int asked = undo->pending();
    if (asked == 0) {
        MessageBox::information(this, title, QStringLiteral("The last run has already been undone."));
        return;
    }
    if (MessageBox::question(this, title,
                             QStringLiteral("Move %1 of the last run back where %2 came from?")
                                 .arg(files(asked), asked == 1 ? QStringLiteral("it") : QStringLiteral("they")))
        != QMessageBox::Yes)
        return;

    // The files move on a thread of their own (a copy across volumes takes a while); the window
    // takes no other command meanwhile.
    UndoRun::Summary summary;
    QString failure;
    std::atomic<bool> carried_out{false};
    // The worker captures summary, failure, undo and carried_out by reference, so it must have
    // ended before this method returns. That is why wait() is called on the early return.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // An Error thrown on the worker thread is kept as text and shown only after the loop,
            // on the window's thread.
            summary = undo->carry_out();
        } catch (const Error &error) {
            failure = error.text();
        }
        // This is set last, after carry_out has returned or thrown. If the loop ends while it is
        // still false, the worker has not finished.
        carried_out = true;
    }));
    // An empty cancel text shows no cancel button, and the range 0 to 0 shows a busy indicator
    // instead of a percentage.
    QProgressDialog progress(QStringLiteral("Moving %1 back ...").arg(files(asked)), QString(), 0, 0, this);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    // Connected before start(), so a worker that finishes quickly still ends the loop. The queued
    // quit is delivered once exec runs.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    progress.show();
    loop.exec();
    progress.hide();
    if (!carried_out) {
        // The program is quitting: the file being moved back is finished, and nothing further.
        undo->stop();
        worker->wait();
        return;
    }

    if (!failure.isEmpty()) {
        MessageBox::critical(this, title,
                             QStringLiteral("The undo stopped after %1: %2").arg(files(summary.moved_back), failure));
        return;
    }
    // When any file stayed, the same summary is shown as a warning rather than as information.
    if (summary.stayed.isEmpty())
        MessageBox::information(this, title, summary_text(summary, asked));
    else
        MessageBox::warning(this, title, summary_text(summary, asked));
}
