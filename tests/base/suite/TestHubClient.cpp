#include "DevHub.h"
#include "FailureText.h"
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "suite/HubClient.h"
#include "suite/HubSession.h"

#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include <optional>

// Calls of the hub API against the development hub over real TLS.
class TestHubClient : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    DevHub hub;
    std::optional<HubSession> session;  // each test is one start-up

    int requests_seen() { return hub.requests().size(); }

    static void set_host(const QString &host)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("hub/host"), host);
        settings.sync();
    }

    static Result<HubClient::Reply> fetch_themes()
    {
        return HubClient::call(QStringLiteral("fetchThemes"), QStringLiteral("program_id"), QStringLiteral("7"));
    }

private slots:
    void initTestCase() { QVERIFY(hub.started()); }

    void init()
    {
        hub.reset();
        hub.write_settings();
        session.emplace();
    }

    // GET with the key header, "action" first, then the action's parameter, values encoded.
    void requestConventions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("query");
        QTest::newRow("themes") << "fetchThemes"
                                << "program_id"
                                << "7"
                                << "action=fetchThemes&program_id=7";
        QTest::newRow("program info") << "fetchProgramInfo"
                                      << "program_name"
                                      << "OVRIN:Pindle"
                                      << "action=fetchProgramInfo&program_name=OVRIN%3APindle";
        QTest::newRow("blanks and ampersands") << "fetchProgramInfo"
                                               << "program_name"
                                               << "A & B"
                                               << "action=fetchProgramInfo&program_name=A%20%26%20B";
    }

    void requestConventions()
    {
        QFETCH(QString, action);
        QFETCH(QString, parameter);
        QFETCH(QString, value);
        QFETCH(QString, query);
        const Result<HubClient::Reply> reply = HubClient::call(action, parameter, value);
        QVERIFY2(reply.ok(), qPrintable(failure_text(reply)));
        QCOMPARE(reply.value().status, 200);
        const QJsonObject seen = hub.requests().last().toObject();
        QCOMPARE(seen.value(QStringLiteral("path")).toString(), QStringLiteral("/hub/db/app-api.php"));
        QCOMPARE(seen.value(QStringLiteral("query")).toString(), query);
        QVERIFY(seen.value(QStringLiteral("api_key_sent")).toBool());
    }

    void wrongKeyIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("wrong") << "wrong-key-00";
        QTest::newRow("none") << "";
    }

    void wrongKeyIsRefused()
    {
        QFETCH(QString, key);
        hub.write_settings(key);
        const Result<HubClient::Reply> reply =
            HubClient::call(QStringLiteral("fetchThemes"), QStringLiteral("program_id"), QStringLiteral("7"));
        QVERIFY(reply.ok());
        QCOMPARE(reply.value().status, 401);
    }

    // A start-up waits for a hub that does not answer once; later calls fail at once, unsent.
    void unreachableHubIsWaitedForOnce()
    {
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 1000);
        hub.stay_silent(QStringLiteral("fetchThemes"));
        const Result<HubClient::Reply> first =
            HubClient::call(QStringLiteral("fetchThemes"), QStringLiteral("program_id"), QStringLiteral("7"));
        QVERIFY(!first.ok());
        QCOMPARE(first.error().text(), QStringLiteral("The hub did not answer within 1000 ms"));
        const int seen = requests_seen();

        const Result<HubClient::Reply> second = HubClient::call(
            QStringLiteral("fetchProgramInfo"), QStringLiteral("program_name"), QStringLiteral("OVRIN:Pindle"));
        QVERIFY(!second.ok());
        QCOMPARE(second.error().text(), first.error().text());
        QCOMPARE(requests_seen(), seen);

        session.emplace();
        QVERIFY(HubClient::call(QStringLiteral("fetchProgramInfo"), QStringLiteral("program_name"),
                                QStringLiteral("OVRIN:Pindle"))
                    .ok());
    }

    // The certificate is always verified: without the development authority the call fails.
    void unknownAuthorityFails()
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.remove(QStringLiteral("hub/ca_file"));
        settings.sync();
        const int seen = requests_seen();
        const Result<HubClient::Reply> reply =
            HubClient::call(QStringLiteral("fetchThemes"), QStringLiteral("program_id"), QStringLiteral("7"));
        QVERIFY(!reply.ok());
        QVERIFY2(reply.error().text().contains(QStringLiteral("SSL"), Qt::CaseInsensitive),
                 qPrintable(failure_text(reply)));
        QCOMPARE(requests_seen(), seen);
    }

    void refusedPort()
    {
        set_host(QStringLiteral("127.0.0.1:9"));
        const Result<HubClient::Reply> reply = fetch_themes();
        QVERIFY(!reply.ok());
        QCOMPARE(reply.error().text(), QStringLiteral("Connection refused"));
    }

    // A failed connection is remembered by its session alone: once the session has ended, and
    // outside any, each call stands on its own.
    void failureEndsWithItsSession()
    {
        set_host(QStringLiteral("127.0.0.1:9"));
        QCOMPARE(fetch_themes().error().text(), QStringLiteral("Connection refused"));
        hub.write_settings();
        QCOMPARE(fetch_themes().error().text(), QStringLiteral("Connection refused"));  // remembered

        session.reset();
        const int seen = requests_seen();
        const Result<HubClient::Reply> alone = fetch_themes();
        QVERIFY2(alone.ok(), qPrintable(failure_text(alone)));
        QCOMPARE(requests_seen(), seen + 1);
        set_host(QStringLiteral("127.0.0.1:9"));
        QVERIFY(!fetch_themes().ok());
        hub.write_settings();
        QVERIFY2(fetch_themes().ok(), "a call outside a session remembered an earlier failure");
    }

    // The setting names a host alone: a scheme (plain http above all), a path or a user is
    // refused with one ERROR line per start-up, and no request leaves.
    void hostOnly_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("http") << "http://%1";
        QTest::newRow("https") << "https://%1";
        QTest::newRow("path") << "%1/elsewhere";
        QTest::newRow("user") << "someone@%1";
        QTest::newRow("query") << "%1?action=x";
    }

    void hostOnly()
    {
        QFETCH(QString, host);
        set_host(host.arg(hub.host()));
        QStringList errors;
        DiagnosticLog::set_observer([&](DiagnosticLog::Level level, const QString &message) {
            if (level == DiagnosticLog::Level::Error)
                errors << message;
        });
        const int seen = requests_seen();
        const Result<HubClient::Reply> first = fetch_themes();
        const Result<HubClient::Reply> second = HubClient::call(
            QStringLiteral("fetchProgramInfo"), QStringLiteral("program_name"), QStringLiteral("OVRIN:Pindle"));
        DiagnosticLog::set_observer({});
        QVERIFY(!first.ok());
        QVERIFY(!second.ok());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("[hub] host \"") + host.arg(hub.host())),
                 qPrintable(errors.first()));
        QCOMPARE(requests_seen(), seen);
    }

    // A redirect, here to another host name that the certificate also covers, is a failed call
    // with its status: the key is sent once, to the configured host.
    void redirectIsNotFollowed()
    {
        const QString elsewhere =
            QStringLiteral("https://localhost:%1/hub/db/app-api.php?action=fetchThemes&program_id=7")
                .arg(hub.host().section(QLatin1Char(':'), 1));
        hub.steer(QStringLiteral("fetchThemes"),
                  {{QStringLiteral("status"), 302},
                   {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Location"), elsewhere}}}});
        const int seen = requests_seen();
        const Result<HubClient::Reply> reply = fetch_themes();
        QVERIFY2(reply.ok(), qPrintable(failure_text(reply)));
        QCOMPARE(reply.value().status, 302);
        QCOMPARE(requests_seen(), seen + 1);
    }

    // Answers are read up to 4 MiB, counted as they arrive, with or without Content-Length; the
    // hub is asked for no encoding, so a gzip body it sends all the same is never inflated.
    void answerSizeIsBounded_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("content_length");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("answered");
        const int limit = int(HubClient::kMaxAnswerBytes);
        QTest::newRow("at the limit") << limit << true << false << true;
        QTest::newRow("over, with length") << limit + 1 << true << false << false;
        QTest::newRow("over, without length") << 3 * limit << false << false << false;
        QTest::newRow("gzip of more") << 2 * limit << true << true << true;
    }

    void answerSizeIsBounded()
    {
        QFETCH(int, size);
        QFETCH(bool, content_length);
        QFETCH(bool, gzip);
        QFETCH(bool, answered);
        const QByteArray body = "[" + QByteArray(size - 2, ' ') + "]";
        hub.steer(QStringLiteral("fetchThemes"),
                  {{QStringLiteral("status"), 200},
                   {QStringLiteral("body"), QString::fromLatin1(body)},
                   {QStringLiteral("content_length"), content_length},
                   {QStringLiteral("gzip"), gzip}});
        const Result<HubClient::Reply> reply = fetch_themes();
        QCOMPARE(hub.requests().last().toObject().value(QStringLiteral("accept_encoding")).toString(),
                 QStringLiteral("identity"));
        QVERIFY2(reply.ok() == answered, qPrintable(failure_text(reply)));
        if (!answered) {
            QCOMPARE(reply.error().text(), QStringLiteral("The hub's answer is larger than 4 MiB"));
        } else if (gzip) {
            QVERIFY(reply.value().body.size() < size / 100);  // as sent: never decoded
        } else {
            QCOMPARE(reply.value().body, body);
        }
        // A call that read too much leaves the next one as it was.
        hub.reset();
        QVERIFY(fetch_themes().ok());
    }

    // The calls of one start-up share one time-out: one that answers late spends most of it, the
    // next waits only for the rest, and once it is spent a call fails at once without asking.
    void callsShareTheTimeOut()
    {
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 3000);
        hub.steer(QStringLiteral("fetchThemes"), {{QStringLiteral("pause_ms"), 2000}});
        hub.steer(QStringLiteral("fetchProgramInfo"), {{QStringLiteral("pause_ms"), 2000}});
        session.emplace();
        const Result<HubClient::Reply> first = fetch_themes();
        QVERIFY2(first.ok(), qPrintable(failure_text(first)));
        const Result<HubClient::Reply> second = HubClient::call(
            QStringLiteral("fetchProgramInfo"), QStringLiteral("program_name"), QStringLiteral("OVRIN:Pindle"));
        QVERIFY(!second.ok());
        QCOMPARE(second.error().text(), QStringLiteral("The hub did not answer within 3000 ms"));
        const int seen = requests_seen();
        const Result<HubClient::Reply> third = fetch_themes();
        QVERIFY(!third.ok());
        QCOMPARE(third.error().text(), second.error().text());
        QCOMPARE(requests_seen(), seen);
    }
};

QTEST_GUILESS_MAIN(TestHubClient)
#include "TestHubClient.moc"
