/*
 * Runs the development hub as a child python3 process for tests and drives it over HTTPS. The
 * constructor first runs a shell script that makes certificates in the temporary folder. It then
 * starts the hub with them, the source tree's data.json, the API key and the downloads folder. It
 * reads the port from the hub's first output line and writes the hub settings. A failure at any
 * step leaves port at 0, which started() reports. Each steering call goes through control(), which
 * sends a request to the hub's /control paths and blocks until the reply finishes.
 */
#include "DevHub.h"

#include "core/Locations.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSslConfiguration>

namespace {
QString source_folder()
{
    // The source tree's path, compiled in as a string macro, so scripts and data are found
    // whatever the working directory.
    return QStringLiteral(PINDLE_SOURCE_DIR);
}
}  // namespace

DevHub::DevHub()
{
    QProcess certificates;
    certificates.start(QStringLiteral("bash"),
                       {source_folder() + QStringLiteral("/devhub/make-certificates.sh"), folder.path()});
    // A failed or timed-out certificate script returns here, leaving the server unstarted and port
    // 0.
    if (!certificates.waitForFinished(60000) || certificates.exitCode() != 0)
        return;
    // Made before the hub starts, since the hub is given it as the folder it serves files from.
    QDir().mkpath(downloads_folder());
    // The hub's errors go to the test's own error output; standard output stays free for the port
    // line read below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {source_folder() + QStringLiteral("/devhub/hub.py"), QStringLiteral("--cert"),
                  folder.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                  folder.filePath(QStringLiteral("server.key")), QStringLiteral("--data"),
                  source_folder() + QStringLiteral("/devhub/data.json"), QStringLiteral("--api-key"),
                  QString::fromLatin1(kApiKey), QStringLiteral("--files"), downloads_folder()});
    if (!server.waitForReadyRead(30000))
        return;
    // Expects a line such as "port 8443"; mid(5) leaves "8443", which becomes 8443. Any other
    // first line leaves port at 0.
    const QByteArray line = server.readLine().trimmed();
    if (line.startsWith("port "))
        port = line.mid(5).toInt();
    // Written only once the port is known, because host() includes it.
    write_settings();
}

DevHub::~DevHub()
{
    server.kill();
    server.waitForFinished(5000);
}

QString DevHub::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

QString DevHub::ca_file() const
{
    return folder.filePath(QStringLiteral("ca.pem"));
}

void DevHub::write_settings(const QString &key, const QString &ca, int timeout_ms) const
{
    // The settings file the program reads; this replaces the loopback port 9 host the test
    // environment wrote.
    QSettings settings(Locations::settings_file(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hub/host"), host());
    settings.setValue(QStringLiteral("hub/api_key"), key);
    settings.setValue(QStringLiteral("hub/ca_file"), ca.isEmpty() ? ca_file() : ca);
    settings.setValue(QStringLiteral("hub/timeout_ms"), timeout_ms);
}

QByteArray DevHub::control(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Adds the test authority's certificate to the default ones, so the hub's server certificate
    // verifies.
    tls.addCaCertificates(ca_file());
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkAccessManager network;
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Runs a local event loop until the reply finishes; the body is returned whatever the status.
    loop.exec();
    const QByteArray answer = reply->readAll();
    // Deleted before the access manager goes out of scope at the end of the function.
    delete reply;
    return answer;
}

void DevHub::answer(const QString &action, int status, const QByteArray &body)
{
    control("POST", QStringLiteral("/control"),
            QJsonDocument(QJsonObject{{QStringLiteral("action"), action},
                                      {QStringLiteral("status"), status},
                                      {QStringLiteral("body"), QString::fromUtf8(body)}})
                .toJson());
}

void DevHub::stay_silent(const QString &action)
{
    control("POST", QStringLiteral("/control"),
            QJsonDocument(QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("silent"), true}}).toJson());
}

void DevHub::steer(const QString &action, QJsonObject order)
{
    order.insert(QStringLiteral("action"), action);
    control("POST", QStringLiteral("/control"), QJsonDocument(order).toJson());
}

void DevHub::reset()
{
    // Clears the answers, silences and steering set by the other calls.
    control("POST", QStringLiteral("/control"), QByteArray("{\"reset\": true}"));
}

void DevHub::set_data(const QByteArray &json)
{
    control("PUT", QStringLiteral("/control/data"), json);
}

QJsonArray DevHub::requests()
{
    // An empty or malformed reply gives an empty array.
    return QJsonDocument::fromJson(control("GET", QStringLiteral("/control/requests"))).array();
}

void DevHub::steer_downloads(const QJsonObject &steering)
{
    control("POST", QStringLiteral("/control"),
            QJsonDocument(QJsonObject{{QStringLiteral("downloads"), steering}}).toJson());
}

QString DevHub::downloads_folder() const
{
    return folder.filePath(QStringLiteral("downloads"));
}

QString DevHub::download_url(const QString &name) const
{
    return QStringLiteral("https://127.0.0.1:%1/downloads/%2").arg(port).arg(name);
}
