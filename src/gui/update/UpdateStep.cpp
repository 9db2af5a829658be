/*
 * Runs one update as a blocking call: run checks the record's executable name and the update
 * folder, shows a progress dialog, starts the download thread and spins a private QEventLoop until
 * end quits it or a quit request ends it. The thread's signals drive the step from inside that
 * loop: progress moves the dialog, an error or Cancel ends it, and completion verifies, unpacks
 * and starts the updater before ending it. The ended and over flags keep a second end, or a signal
 * that arrives after the loop, from changing the result.
 */
#include "update/UpdateStep.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "ui/MessageBox.h"
#include "update/AsyncDownloadThread.h"
#include "update/HandOff.h"
#include "update/UpdateArchive.h"
#include "update/UpdateSignature.h"

#include <QDateTime>
#include <QFile>
#include <QProgressDialog>
#include <QThread>

UpdateStep::UpdateStep(const QString &download_url, const QString &exe_location, const QString &version_number,
                       const QString &installed)
    : download_url(download_url)
    , exe_location(exe_location)
    , version_number(version_number)
    , installed(installed)
{ }

UpdateStep::~UpdateStep()
{
    // run waits for the thread before it returns, so deleting it here does not stop a running
    // download; both pointers are still null when run returned before the download began.
    delete download_thread;
    delete dialog;
}

UpdateStep::End UpdateStep::run()
{
    // Taken before any check, because it names the archive file the download writes.
    const QDateTime start = QDateTime::currentDateTime();
    const Result<> location = check_location();
    if (!location.ok()) {
        fail_update(location.error().text());
        return End::Failed;
    }
    const Result<> folder = Folders::make_path(Locations::updates_dir());
    if (!folder.ok()) {
        // end does nothing while the loop is not running, so this only shows the message, and
        // result keeps its initial Failed.
        fail_download(folder.error().text());
        return result;
    }

    dialog = new QProgressDialog(QStringLiteral("Downloading update..."), QStringLiteral("Cancel"), 0, 100);
    dialog->setWindowTitle(QStringLiteral("Updating"));
    // The step runs before the main window exists, so the dialog has no parent; modal to the
    // whole program, as a window-modal dialog without a parent would be modal to nothing.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();

    download_thread = new AsyncDownloadThread(download_url, HandOff::archive_path(start));
    connect(download_thread, &AsyncDownloadThread::update_progress, this, &UpdateStep::show_progress);
    connect(download_thread, &AsyncDownloadThread::download_complete, this, &UpdateStep::on_download_complete);
    connect(download_thread, &AsyncDownloadThread::download_error, this, &UpdateStep::fail_download);
    connect(dialog, &QProgressDialog::canceled, this, &UpdateStep::cancel);
    download_thread->start();
    Q_ASSERT(QThread::currentThread()->loopLevel() == 0);  // never inside another loop
    loop.exec();
    // From here on fail_download and on_download_complete return at once, so a signal the thread
    // queued late neither shows a message nor changes result.
    over = true;
    if (!ended) {
        // A quit ended the loop: the part downloaded so far goes, and nothing is installed.
        download_thread->cancel();
        dialog->hide();
        result = End::Quit;
    }
    // Reached on every path out of the loop, so the thread has finished before the destructor
    // deletes it.
    download_thread->wait();
    return result;
}

void UpdateStep::show_progress(qint64 current, qint64 total)
{
    if (!dialog->isVisible())
        return;
    if (total <= 0) {
        dialog->setRange(0, 0);  // no Content-Length: busy until the end
        return;
    }
    // Computed in double so byte counts past the int range still scale: 512 of 2048 bytes gives
    // 25.
    dialog->setValue(int(double(current) / double(total) * 100));
}

void UpdateStep::fail_download(const QString &error)
{
    if (over)
        return;
    if (dialog)
        dialog->hide();
    MessageBox::critical(nullptr, QStringLiteral("Download Error"), QStringLiteral("An error occurred: ") + error);
    end(End::Failed);
}

void UpdateStep::cancel()
{
    // The thread is told first, so the download stops even when end ignores this call because
    // another end came first.
    download_thread->cancel();
    end(End::Cancelled);
}

void UpdateStep::on_download_complete(const QString &file_path)
{
    if (over)
        return;
    dialog->hide();
    const Result<> handed_off = hand_off(file_path);
    if (!handed_off.ok()) {
        fail_update(handed_off.error().text());
        end(End::Failed);
        return;
    }
    end(End::HandedOff);
}

void UpdateStep::fail_update(const QString &failure)
{
    MessageBox::critical(nullptr, QStringLiteral("Update Error"),
                         QStringLiteral("An error occurred during the update process: ") + failure);
}

Result<> UpdateStep::check_location() const
{
    const QString name = HandOff::executable_name(installed);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity names_case = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names_case = Qt::CaseSensitive;
#endif
    // Only the names that executable_name gives are compared, not the folders, ignoring case on
    // Windows, so an exe_location in any folder passes if its name matches installed's.
    if (HandOff::executable_name(exe_location).compare(name, names_case) != 0)
        return Error(
            QStringLiteral("The executable location \"%1\" names another file than this program's executable %2.")
                .arg(exe_location, installed));
    return {};
}

Result<> UpdateStep::hand_off(const QString &file_path)
{
    const QString folder = Locations::updates_dir();
    const Result<> made = Folders::make_path(folder);
    if (!made.ok())
        return made;
    // The signature is checked before unpacking, so nothing from an archive with a bad signature
    // reaches the update folder; the signed text pairs the program name with version_number, so a
    // signature made for another version fails.
    const Result<> genuine = UpdateSignature::verify(
        file_path, AsyncDownloadThread::signature_path(file_path), Config::instance().update_public_key(),
        Config::instance().program_name + QLatin1Char(' ') + version_number);
    if (!genuine.ok())
        return genuine;
    const Result<> unpacked = UpdateArchive::unpack(file_path, folder, HandOff::executable_name(installed));
    if (!unpacked.ok())
        return unpacked;
    // An archive made where files carry no permissions leaves the program unable to run here.
    QFile executable(HandOff::new_executable_path(installed));
    executable.setPermissions(executable.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // Reached only after the signature, the unpacking and the permissions step; the log line
    // records only a successful start.
    const Result<> started = HandOff::start_updater(installed);
    if (started.ok())
        DiagnosticLog::info(QStringLiteral("The updater was started for %1.").arg(installed));
    return started;
}

void UpdateStep::end(End how)
{
    // The first end counts: a cancel may cross an error or the completion already on its way.
    if (ended || !loop.isRunning())
        return;
    ended = true;
    result = how;
    if (dialog)
        dialog->hide();
    loop.quit();
}

UpdateStep::End download_and_extract_zip(const QString &download_url, const QString &exe_location,
                                         const QString &version_number, const QString &installed)
{
    // The step lives only for this call; its destructor frees the dialog and the thread after run
    // has returned.
    return UpdateStep(download_url, exe_location, version_number, installed).run();
}
