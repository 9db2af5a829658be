#include "suite/HubClient.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace HubClient {

namespace {

const QString kPath = QStringLiteral("/hub/db/app-api.php");

QString unreachable;  // the description of this start-up's failed connection, if any
qint64 spent_ms = 0;  // how much of the start-up's time-out the calls so far took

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

}  // namespace

QSslConfiguration tls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString ca_file = Config::instance().ca_file();
    if (!ca_file.isEmpty())
        configuration.addCaCertificates(ca_file);
    return configuration;
}

Reply call(const QString &action, const QString &parameter, const QString &value)
{
    Reply reply;
    if (!unreachable.isEmpty()) {
        reply.error = unreachable;
        return reply;
    }
    const QUrl url = endpoint();
    if (!url.isValid()) {
        reply.error = QStringLiteral("[hub] host \"%1\" is not a host name with an optional :port; the hub is "
                                     "only called over https")
                          .arg(Config::instance().hub_host());
        DiagnosticLog::error(reply.error);
        unreachable = reply.error;
        return reply;
    }
    const qint64 left_ms = Config::instance().timeout_ms() - spent_ms;
    if (left_ms <= 0) {
        reply.error = timed_out_text();
        return reply;
    }

    QNetworkRequest request(address(url, action, parameter, value));
    request.setRawHeader("API_KEY", Config::instance().api_key().toUtf8());
    // Answers come unencoded, so the bytes counted are the bytes decoded; and a redirect is a
    // failed call, since following it would carry the key to another address.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(tls());

    QNetworkAccessManager network;
    QNetworkReply *answer = network.get(request);
    QEventLoop waiting;
    QTimer time_out;
    time_out.setSingleShot(true);
    bool timed_out = false;
    bool too_large = false;
    QByteArray body;
    QObject::connect(&time_out, &QTimer::timeout, &waiting, [&] {
        timed_out = true;
        answer->abort();
    });
    const auto read = [&] {
        const QVariant length = answer->header(QNetworkRequest::ContentLengthHeader);
        if (!too_large
            && (body.size() + answer->bytesAvailable() > kMaxAnswerBytes
                || (length.isValid() && length.toLongLong() > kMaxAnswerBytes))) {
            too_large = true;
            answer->abort();
            return;
        }
        body += answer->readAll();
    };
    QObject::connect(answer, &QNetworkReply::metaDataChanged, &waiting, read);
    QObject::connect(answer, &QNetworkReply::readyRead, &waiting, read);
    QObject::connect(answer, &QNetworkReply::finished, &waiting, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    time_out.start(int(left_ms));
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    if (!too_large && !timed_out)
        read();
    spent_ms += clock.elapsed();

    const QVariant status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (too_large) {
        reply.error = QStringLiteral("The hub's answer is larger than %1 MiB").arg(kMaxAnswerBytes / (1024 * 1024));
    } else if (!timed_out && status.isValid()) {
        reply.answered = true;
        reply.status = status.toInt();
        reply.body = body;
    } else {
        reply.error = timed_out ? timed_out_text() : answer->errorString();
        unreachable = reply.error;
    }
    delete answer;
    return reply;
}

void begin_start_up()
{
    unreachable.clear();
    spent_ms = 0;
}

qint64 time_spent_ms()
{
    return spent_ms;
}

}  // namespace HubClient
