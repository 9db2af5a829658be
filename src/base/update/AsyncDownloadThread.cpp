#include "update/AsyncDownloadThread.h"

#include "core/Config.h"
#include "suite/HubClient.h"
#include "suite/NetworkWait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// A signature file holds four short lines.
constexpr qint64 kLargestSignature = 65536;
// What Qt may hold unread before it stops reading from the connection. Far below the largest
// piece: buffers of tens of MiB made the download three times slower and its memory six times
// larger (bench/update_download).
constexpr qint64 kReadBuffer = 4 << 20;
// No update is larger: a server that sends more, with or without saying so, is not sending one.
constexpr qint64 kLargestArchive = qint64(512) << 20;
}  // namespace

AsyncDownloadThread::AsyncDownloadThread(const QString &url, const QString &save_path, QObject *parent)
    : QThread(parent)
    , url(url)
    , save_path(save_path)
{ }

QString AsyncDownloadThread::signature_path(const QString &save_path)
{
    return save_path + QStringLiteral(".minisig");
}

void AsyncDownloadThread::cancel()
{
    QMutexLocker locked(&lock);
    cancelled = true;
    if (current_reply)
        QMetaObject::invokeMethod(current_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

template <typename Emit>
void AsyncDownloadThread::report(Emit emit_signal)
{
    QMutexLocker locked(&lock);
    if (!cancelled)
        emit_signal();
}

void AsyncDownloadThread::run()
{
    QNetworkAccessManager network;
    Result<> downloaded = download_file(network);
    if (downloaded.ok())
        downloaded = download_signature(network);
    if (downloaded.ok()) {
        report([this] { emit download_complete(save_path); });
        return;
    }
    // Only a whole download is kept: parts of failed or cancelled ones would pile up.
    QFile::remove(save_path);
    QFile::remove(signature_path(save_path));
    report([this, &downloaded] { emit download_error(downloaded.error().text()); });
}

QNetworkReply *AsyncDownloadThread::get(QNetworkAccessManager &network, const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setSslConfiguration(HubClient::tls());
    // Download servers often send the file from elsewhere; never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QMutexLocker locked(&lock);
    current_reply = reply;
    if (cancelled)
        reply->abort();
    return reply;
}

void AsyncDownloadThread::finish(QNetworkReply *reply)
{
    {
        QMutexLocker locked(&lock);
        current_reply = nullptr;
    }
    delete reply;
}

bool AsyncDownloadThread::wait_for(QNetworkReply *reply)
{
    return NetworkWait::finish(reply, Config::instance().timeout_ms(), NetworkWait::TimeOut::Silence);
}

QString AsyncDownloadThread::stalled_text()
{
    return QStringLiteral("No data arrived for %1 ms.").arg(Config::instance().timeout_ms());
}

QString AsyncDownloadThread::too_large_text()
{
    return QStringLiteral("The update archive is larger than 512 MiB.");
}

Result<> AsyncDownloadThread::download_file(QNetworkAccessManager &network)
{
    QNetworkReply *reply = get(network, url);
    reply->setReadBufferSize(kReadBuffer);
    QFile file(save_path);
    qint64 written = 0;
    qint64 total = 0;
    QString failure;
    const auto take_pieces = [&] {
        if (!failure.isEmpty())
            return;
        if (!file.isOpen()) {
            // An error status is examined before the file is created; the reply describes it.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
                return;
            total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (total > kLargestArchive) {
                failure = too_large_text();
                reply->abort();
                return;
            }
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                failure = QStringLiteral("Cannot create %1: %2").arg(save_path, file.errorString());
                reply->abort();
                return;
            }
        }
        while (reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), kPieceSize));
            if (written + piece.size() > kLargestArchive) {
                failure = too_large_text();
                reply->abort();
                return;
            }
            if (file.write(piece) != piece.size()) {
                failure = QStringLiteral("Cannot write %1: %2").arg(save_path, file.errorString());
                reply->abort();
                return;
            }
            written += piece.size();
            report([&] { emit update_progress(written, total); });
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take_pieces);
    const bool answered = wait_for(reply);
    if (answered && failure.isEmpty() && reply->error() == QNetworkReply::NoError)
        take_pieces();  // what came with the end, and an empty body's file
    if (failure.isEmpty() && file.isOpen() && !file.flush())
        failure = QStringLiteral("Cannot write %1: %2").arg(save_path, file.errorString());
    if (!answered)
        failure = stalled_text();
    else if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    file.close();
    finish(reply);
    if (!failure.isEmpty())
        return Error(failure);
    return {};
}

Result<> AsyncDownloadThread::download_signature(QNetworkAccessManager &network)
{
    const QString path = signature_path(save_path);
    QFile::remove(path);  // one left by an earlier download says nothing about this archive
    QNetworkReply *reply = get(network, url + QStringLiteral(".minisig"));
    bool too_large = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received) {
        if (received > kLargestSignature && !too_large) {
            too_large = true;
            reply->abort();
        }
    });
    const bool answered = wait_for(reply);
    // A server without the signature leaves no file, and the verification refuses the archive.
    const bool missing = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
    QString failure;
    if (!answered) {
        failure = stalled_text();
    } else if (too_large) {
        failure = QStringLiteral("The signature at %1.minisig is larger than a signature.").arg(url);
    } else if (!missing && reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
    } else if (!missing) {
        QFile file(path);
        const QByteArray signature = reply->readAll();
        if (!file.open(QIODevice::WriteOnly) || file.write(signature) != signature.size() || !file.flush())
            failure = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    }
    finish(reply);
    if (!failure.isEmpty())
        return Error(failure);
    return {};
}
