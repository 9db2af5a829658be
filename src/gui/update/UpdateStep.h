#pragma once

#include "core/Result.h"
#include "update/HandOff.h"

#include <QEventLoop>
#include <QObject>
#include <QString>

class AsyncDownloadThread;
class QProgressDialog;

// The update step: downloads the archive into the update folder while a progress dialog shows
// how far it has come, verifies its signature, unpacks it and hands it to the updater. It runs
// during the start-up, before the main event loop and the window exist: the GUI thread runs an
// event loop of the step's own, the only one running, until the step has ended. A quit asked for
// meanwhile (a logout, Ctrl+C) ends that loop too: the download is then stopped and waited for,
// and the program ends. The executable it replaces is `installed`, this program's own; the
// record's exe_location only has to name a file of that name.
class UpdateStep : public QObject
{
    Q_OBJECT

public:
    // Quit: the program was asked to end while the step ran.
    enum class End { HandedOff, Failed, Cancelled, Quit };

    UpdateStep(const QString &download_url, const QString &exe_location, const QString &version_number,
               const QString &installed = HandOff::running_executable());
    ~UpdateStep() override;

    End run();

    // The "Updating" dialog while the step runs (tests press its Cancel button).
    QProgressDialog *progress_dialog() const { return dialog; }

public slots:
    void on_download_complete(const QString &file_path);

private:
    void show_progress(qint64 current, qint64 total);
    void fail_download(const QString &error);
    void cancel();
    void fail_update(const QString &failure);
    // Fails when the record's exe_location does not name this program's executable.
    Result<> check_location() const;
    // Succeeds once the updater runs with the downloaded archive; a failure says why it can't.
    Result<> hand_off(const QString &file_path);
    void end(End how);

    const QString download_url;
    const QString exe_location;
    const QString version_number;
    const QString installed;
    QProgressDialog *dialog = nullptr;
    AsyncDownloadThread *download_thread = nullptr;
    QEventLoop loop;
    bool ended = false;  // the step's own end, as opposed to a quit that ended the loop
    bool over = false;   // the loop has ended: what the download reported late is dropped
    End result = End::Failed;
};

// The update step for the offer: how it ended. After HandedOff and Quit the program must end.
UpdateStep::End download_and_extract_zip(const QString &download_url, const QString &exe_location,
                                         const QString &version_number, const QString &installed);
