#include "suite/HubClient.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "suite/HubSession.h"
#include "suite/NetworkWait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>
#include <memory>

namespace HubClient {

namespace {

const QString kPath = QStringLiteral("/hub/db/app-api.php");

QString timed_out_text()
{
    return QStringLiteral("The hub did not answer within %1 ms").arg(Config::instance().timeout_ms());
}

// The endpoint on the configured host, or an invalid address when the setting names no host: a
// scheme, a path or a user there would send the key elsewhere than meant.
QUrl endpoint()
{
    static const QRegularExpression host_and_port(QStringLiteral(
        "^([\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*"
        "|\\[[0-9A-Fa-f:.]+\\])(:[0-9]{1,5})?$"));
    const QString host = Config::instance().hub_host();
    if (!host_and_port.match(host).hasMatch())
        return QUrl();
    return QUrl(QStringLiteral("https://") + host + kPath, QUrl::StrictMode);
}

QUrl address(const QUrl &endpoint, const QString &action, const QString &parameter, const QString &value)
{
    QUrl url = endpoint;
    url.setQuery(QStringLiteral("action=") + QString::fromLatin1(QUrl::toPercentEncoding(action)) + QLatin1Char('&')
                     + QString::fromLatin1(QUrl::toPercentEncoding(parameter)) + QLatin1Char('=')
                     + QString::fromLatin1(QUrl::toPercentEncoding(value)),
                 QUrl::StrictMode);
    return url;
}

// What the hub sent for one request, read on the calling thread (a worker).
struct Answer
{
    bool timed_out = false;
    bool too_large = false;
    QVariant status;  // invalid when no answer came
    QByteArray body;
    QString error;  // the network's description of a failed call
};

Answer get(const QNetworkRequest &request, int time_out_ms)
{
    Answer answer;
    QNetworkAccessManager network;
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    const auto read = [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!answer.too_large
            && (answer.body.size() + reply->bytesAvailable() > kMaxAnswerBytes
                || (length.isValid() && length.toLongLong() > kMaxAnswerBytes))) {
            answer.too_large = true;
            reply->abort();
            return;
        }
        answer.body += reply->readAll();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), read);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), read);
    answer.timed_out = !NetworkWait::finish(reply.get(), time_out_ms, NetworkWait::TimeOut::Whole);
    if (!answer.too_large && !answer.timed_out)
        read();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.error = reply->errorString();
    return answer;
}

}  // namespace

QSslConfiguration tls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString ca_file = Config::instance().ca_file();
    if (!ca_file.isEmpty())
        configuration.addCaCertificates(ca_file);
    return configuration;
}

Result<Reply> call(const QString &action, const QString &parameter, const QString &value)
{
    HubSession *const session = HubSession::current();
    // A failed connection is remembered for the rest of the start-up.
    const auto unreachable = [session](const Error &failure) {
        if (session)
            session->mark_unreachable(failure);
        return failure;
    };
    if (session && session->unreachable())
        return *session->unreachable();
    const QUrl url = endpoint();
    if (!url.isValid()) {
        const Error failure(QStringLiteral("[hub] host \"%1\" is not a host name with an optional :port; the hub is "
                                           "only called over https")
                                .arg(Config::instance().hub_host()));
        DiagnosticLog::error(failure.text());
        return unreachable(failure);
    }
    const qint64 left_ms = Config::instance().timeout_ms() - (session ? session->time_spent_ms() : 0);
    if (left_ms <= 0)
        return Error(timed_out_text());

    QNetworkRequest request(address(url, action, parameter, value));
    request.setRawHeader("API_KEY", Config::instance().api_key().toUtf8());
    // Answers come unencoded, so the bytes counted are the bytes decoded; and a redirect is a
    // failed call, since following it would carry the key to another address.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(tls());

    // The call runs on a thread of its own while this one waits without an event loop: the
    // start-up needs the answer before it goes on, and the time-out bounds the wait.
    Answer answer;
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QThread> worker(QThread::create([&] { answer = get(request, int(left_ms)); }));
    worker->start();
    worker->wait();
    if (session)
        session->spend(clock.elapsed());

    if (answer.too_large)
        return Error(QStringLiteral("The hub's answer is larger than %1 MiB").arg(kMaxAnswerBytes / (1024 * 1024)));
    if (answer.timed_out || !answer.status.isValid())
        return unreachable(Error(answer.timed_out ? timed_out_text() : answer.error));
    return Reply{answer.status.toInt(), answer.body};
}

}  // namespace HubClient
