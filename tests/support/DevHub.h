#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The development hub (devhub/hub.py) on a free loopback port, over TLS with a certificate of a
// throw-away authority made for this test program. Writes the [hub] settings into pindle.ini
// of the current suite root, so make it after the TestEnvironment. It serves the files of
// downloads_folder() at download_url(name).
class DevHub
{
public:
    static constexpr const char *kApiKey = "test-key-123";

    DevHub();
    ~DevHub();

    bool started() const { return port > 0; }
    QString host() const;  // "127.0.0.1:{port}", as [hub] host takes it
    QString ca_file() const;

    // The hub answers an action with this status and raw body, or not at all, until reset().
    void answer(const QString &action, int status, const QByteArray &body);
    void stay_silent(const QString &action);
    // The hub answers an action as steered until reset(), e.g. {"pause_ms": 900}, {"gzip": true},
    // {"content_length": false}, {"status": 302, "headers": {"Location": ...}} (see devhub/hub.py);
    // without "status" and "body" it answers from its data.
    void steer(const QString &action, QJsonObject order);
    void reset();
    // Replaces the program records and themes the hub answers from (the data file's form).
    void set_data(const QByteArray &json);
    // How downloads are answered until reset(), e.g. {"status": 404} or {"cut_after": 500} (see
    // devhub/hub.py).
    void steer_downloads(const QJsonObject &steering);
    QString downloads_folder() const;
    QString download_url(const QString &name) const;
    // The API requests seen so far: path, query, whether each carried the key header, and the
    // Accept-Encoding it sent.
    QJsonArray requests();

    // Points pindle.ini at this hub, with the key and the authority; optional overrides.
    void write_settings(const QString &key = QString::fromLatin1(kApiKey), const QString &ca = QString(),
                        int timeout_ms = 3000) const;

private:
    QByteArray control(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());

    QTemporaryDir folder;
    QProcess server;
    int port = 0;
};
