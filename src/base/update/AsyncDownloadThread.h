#pragma once

#include "core/Result.h"

#include <QMutex>
#include <QString>
#include <QThread>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads one file on a thread of its own: the body is written to `save_path` piece by piece
// as it arrives (at most 52428800 bytes, 50 MiB, in memory at a time), with a progress signal
// per piece; then the signature at the same address plus ".minisig" is fetched beside it. An
// archive over 512 MiB is refused, with or without Content-Length. Emits exactly one of
// download_complete and download_error, unless cancelled: then nothing more. A download that
// fails or is cancelled leaves no file.
class AsyncDownloadThread : public QThread
{
    Q_OBJECT

public:
    static constexpr qint64 kPieceSize = 52428800;

    AsyncDownloadThread(const QString &url, const QString &save_path, QObject *parent = nullptr);

    const QString url;
    const QString save_path;

    // The signature's path: the archive's with ".minisig" appended, as minisign names it.
    static QString signature_path(const QString &save_path);

    // Stops the download at once, from any thread; no signal is emitted after this returns.
    void cancel();

signals:
    // Bytes written so far, and the total from Content-Length (0 without it). Counted in 64 bits:
    // archives may be larger than 2 GiB.
    void update_progress(qint64 current, qint64 total);
    void download_complete(const QString &file_path);
    void download_error(const QString &error);

protected:
    void run() override;

private:
    // The archive; succeeds when its whole body is written.
    Result<> download_file(QNetworkAccessManager &network);
    // The signature; a signature that the server does not have leaves no file.
    Result<> download_signature(QNetworkAccessManager &network);

    // A GET that cancel() can abort, and its end.
    QNetworkReply *get(QNetworkAccessManager &network, const QString &address);
    void finish(QNetworkReply *reply);
    // Waits for the reply to finish, aborting it when no data has come for the time-out ([hub]
    // timeout_ms); returns false when it was aborted so.
    static bool wait_for(QNetworkReply *reply);
    static QString stalled_text();
    static QString too_large_text();
    // Emits unless cancelled; the lock makes cancel() a clear border.
    template <typename Emit>
    void report(Emit emit_signal);

    QMutex lock;  // guards the two below
    bool cancelled = false;
    QNetworkReply *current_reply = nullptr;
};
