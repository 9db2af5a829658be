/*
 * Drives ProgramInfoSync::sync_at_start_up against a local DevHub for a table of cases. Each case
 * starts from an empty database and checks three things: the console lines printed, the
 * version_number stored under "OVRIN:Pindle", and the message boxes shown. A case with a stored
 * record first runs one sync in neither mode to store it. It then sets the hub's next answer (or
 * silence, or a wrong key), the mode and the queued box answers, and runs a second sync on a fresh
 * session. Two further tests call prompt_user_with_info and check_info_mismatch directly with
 * hand-built ProgramInfo members.
 */
#include "DevHub.h"
#include "TestEnvironment.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "suite/HubSession.h"
#include "suite/ProgramInfoSync.h"
#include "suite/SuiteDatabase.h"
#include "ui/MessageBox.h"
#include "update/ProgramVersion.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>
#include <optional>

namespace {
// set_mode turns Mode into Config's two flags; Neither lowers both, and no value raises both.
enum class Mode { Neither, Debug, Production };
}
// Registered so Mode can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Mode)

// The start-up's program info sync against the development hub: the console lines, what is
// stored, and the boxes of debug mode.
class TestProgramInfoSync : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    DevHub hub;
    // Held in an optional so sync() can emplace a new session before each sync; emplace destroys
    // the earlier session before constructing the next.
    std::optional<HubSession> session;  // the start-up that calls the hub
    // Filled by the print observer; sync() clears it just before the sync it checks, so the lines
    // of the sync that stores the preset record are never compared.
    QStringList printed;

    // The id is spliced in unquoted, so record("7", …) gives a JSON number and record("\"7\"", …)
    // a JSON string; every other member except version_number is fixed.
    static QByteArray record(const QByteArray &id, const QByteArray &version)
    {
        return "{\"program_id\": " + id + ", \"program_name\": \"OVRIN:Pindle\", \"version_number\": \"" + version
            + "\", \"install_date\": \"2026-01-05\", \"last_update_date\": \"2026-12-01\", "
              "\"exe_location\": \"C:\\\\OVRIN\\\\Pindle\\\\pindle.exe\", \"file_locations\": "
              "\"C:\\\\OVRIN\\\\Pindle\", "
              "\"program_product_page_url\": \"https://p\", \"download_location\": \"https://d/pindle.zip\", "
              "\"tutorial_url\": \"https://t\", \"about_url\": \"https://a\", \"github_url\": \"https://g\"}";
    }

    static QString stored_version()
    {
        const auto stored = SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"));
        // Gives "none" when nothing is stored under the program name, so an absent record still
        // compares as a plain string.
        return stored ? stored->value(QStringLiteral("version_number"))->toString() : QStringLiteral("none");
    }

    static void set_mode(Mode mode)
    {
        // Both flags are assigned on every call, so moving from Debug to Production never leaves
        // debug_mode raised.
        Config::instance().debug_mode = mode == Mode::Debug;
        Config::instance().production_mode = mode == Mode::Production;
    }

private slots:
    void initTestCase()
    {
        // Every test talks to this hub, so none can pass if it failed to start.
        QVERIFY(hub.started());
        // In testing mode the boxes are recorded for MessageBox::shown() and last() and answered
        // from setNextAnswer, which is what sync() and questionListsEveryMember read.
        MessageBox::setTesting(true);
        DiagnosticLog::set_print_observer([this](const QString &line) { printed << line; });
        // The offer of production mode comes only for a later version, with a key to check it.
        ProgramVersion::set_running(QStringLiteral("1.0.0"));
        QSettings(Locations::settings_file(), QSettings::IniFormat)
            .setValue(QStringLiteral("update/public_key"), QStringLiteral("RWQ-a-key-the-offer-needs"));
    }

    void cleanupTestCase()
    {
        // Clears the observer so nothing reaches the lambda that captured this test object after
        // the tests end.
        DiagnosticLog::set_print_observer({});
        set_mode(Mode::Neither);
    }

    void sync_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("stored");  // a record already stored (from the hub), or empty
        // 401 is never served as a canned answer: sync() writes a wrong key instead, so the
        // refusal comes from the hub's own key check.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");  // empty: the hub stays silent
        // Queued only when boxes lists "Update Information"; in every other row this value is
        // fetched but never used.
        QTest::addColumn<int>("reply");          // the answer to a question box
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("version");    // stored afterwards
        // The debug listing, whose text starts with "program_id: 7\n", is also reduced to its
        // title.
        QTest::addColumn<QStringList>("boxes");  // "title: text" of the boxes shown, the question's title only

        const QString themes = QStringLiteral("Themes fetched, stored, and updated successfully for program_id 7.");
        const QString updated = QStringLiteral("Program information updated successfully.");
        const QString cancelled = QStringLiteral("Update cancelled by user.");
        const QString synced = QStringLiteral("Local database updated with API data.");
        const QString added = QStringLiteral("New program information added to the local database.");
        const QString up_to_date = QStringLiteral("Local data is up to date with the API.");
        const QByteArray v1 = record("7", "1.0");
        const QByteArray v2 = record("7", "2.0");
        // Stored as int because the column is int; sync() casts it back to
        // QMessageBox::StandardButton.
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;

        // No stored record: the fetched one is stored outright, and the expected lines are
        // updated, added, then themes, with version 1.0 and no box outside debug mode.
        QTest::newRow("new record") << Mode::Neither << QByteArray() << 200 << v1 << no
                                    << QStringList{updated, added, themes} << "1.0" << QStringList();
        QTest::newRow("new record, debug: stored without a question")
            << Mode::Debug << QByteArray() << 200 << v1 << no << QStringList{updated, added, themes} << "1.0"
            << QStringList{QStringLiteral("API Info")};
        // Stored with id "7" as text while the hub sends 7 as a number; they compare as text, so
        // only up_to_date is printed.
        QTest::newRow("equal, id 7 as number and as text") << Mode::Neither << record("\"7\"", "1.0") << 200 << v1 << no
                                                           << QStringList{up_to_date} << "1.0" << QStringList();
        QByteArray v1_and_more = v1;
        // size() - 1 is the index of the closing brace, so the extra member lands inside the
        // object.
        v1_and_more.insert(v1_and_more.size() - 1, ", \"release_notes\": \"https://n\"");
        QTest::newRow("equal but for a member the hub added")
            << Mode::Neither << v1 << 200 << v1_and_more << no << QStringList{up_to_date} << "1.0" << QStringList();
        // The hub's 2.0 differs from the stored 1.0, but with no mode raised no box asks, the
        // cancelled line is printed and 1.0 stays stored.
        QTest::newRow("differs, neither mode") << Mode::Neither << v1 << 200 << v2 << yes
                                               << QStringList{cancelled, synced, themes} << "1.0" << QStringList();
        // The running version is 1.0.0 and a key is configured, so 2.0 is offered. boxes lacks
        // "Update Information", so no answer is queued, the question falls to its default, and the
        // cancellation box follows.
        QTest::newRow("differs, production mode: the offer, declined by its default")
            << Mode::Production << v1 << 200 << v2 << yes << QStringList{cancelled, synced, themes} << "1.0"
            << QStringList{QStringLiteral("Update Available"),
                           QStringLiteral("Update Cancelled: The update has been cancelled.")};
        // The API Info box takes the queued Ok and the question takes Yes, so 2.0 is stored and
        // updated replaces cancelled.
        QTest::newRow("differs, debug, Yes")
            << Mode::Debug << v1 << 200 << v2 << yes << QStringList{updated, synced, themes} << "2.0"
            << QStringList{QStringLiteral("API Info"), QStringLiteral("Update Information")};
        QTest::newRow("differs, debug, No")
            << Mode::Debug << v1 << 200 << v2 << no << QStringList{cancelled, synced, themes} << "1.0"
            << QStringList{QStringLiteral("API Info"), QStringLiteral("Update Information")};
        // On any failed fetch nothing is printed and 1.0 stays stored; debug mode shows only the
        // error box.
        QTest::newRow("refused key") << Mode::Debug << v1 << 401 << QByteArray("{}") << no << QStringList() << "1.0"
                                     << QStringList{QStringLiteral(
                                            "API Error: Failed to fetch data from API. Status code: 401")};
        QTest::newRow("status 503") << Mode::Debug << v1 << 503 << QByteArray("down") << no << QStringList() << "1.0"
                                    << QStringList{QStringLiteral(
                                           "API Error: Failed to fetch data from API. Status code: 503")};
        QTest::newRow("not JSON") << Mode::Debug << v1 << 200 << QByteArray("<html>") << no << QStringList() << "1.0"
                                  << QStringList{QStringLiteral("API Error: Request failed: illegal value")};
        // The 1000 ms in the message is the time-out that sync() passes as the third argument of
        // write_settings.
        QTest::newRow("silent past the time-out")
            << Mode::Debug << v1 << 200 << QByteArray() << no << QStringList() << "1.0"
            << QStringList{QStringLiteral("API Error: Request failed: The hub did not answer within "
                                          "1000 ms")};
        QTest::newRow("empty object") << Mode::Debug << v1 << 200 << QByteArray("{}") << no << QStringList() << "1.0"
                                      << QStringList{
                                             QStringLiteral("API Info: Using local data due to API fetch failure.")};
        const QString not_a_record = QStringLiteral("API Error: The hub's answer is not a program record.");
        // Even a well-formed record is refused when it arrives inside a JSON array.
        QTest::newRow("array") << Mode::Debug << v1 << 200 << "[" + v2 + "]" << no << QStringList() << "1.0"
                               << QStringList{not_a_record};
        QTest::newRow("error object") << Mode::Debug << v1 << 200 << QByteArray("{\"error\": \"no such program\"}")
                                      << no << QStringList() << "1.0" << QStringList{not_a_record};
        QTest::newRow("object without a name") << Mode::Debug << v1 << 200 << QByteArray("{\"program_id\": 7}") << no
                                               << QStringList() << "1.0" << QStringList{not_a_record};
        // The same kind of refusal in neither mode shows no box and prints nothing.
        QTest::newRow("no boxes outside debug mode")
            << Mode::Neither << v1 << 200 << QByteArray("[]") << no << QStringList() << "1.0" << QStringList();
    }

    void sync()
    {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, stored);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, reply);
        QFETCH(QStringList, lines);
        QFETCH(QString, version);
        QFETCH(QStringList, boxes);

        // Removing the database folder means the only stored record is the one this row puts
        // there.
        TestEnvironment::remove_tree(Locations::db_dir());
        hub.reset();
        // Correct key and a 1000 ms time-out, written again because the 401 row replaces the key.
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 1000);
        session.emplace();
        SuiteDatabase::check_and_initialize_db();
        if (!stored.isEmpty()) {
            // The preset record goes through a real sync in neither mode, so it is stored as the
            // hub would have delivered it, without any box.
            hub.answer(QStringLiteral("fetchProgramInfo"), 200, stored);
            set_mode(Mode::Neither);
            QCOMPARE(ProgramInfoSync::sync_at_start_up(), ProgramInfoSync::Sync::GoOn);
        }
        // An empty answer makes the hub silent, 401 swaps in a wrong key, and any other status is
        // served with its body.
        if (answer.isEmpty())
            hub.stay_silent(QStringLiteral("fetchProgramInfo"));
        else if (status == 401)
            hub.write_settings(QStringLiteral("wrong-key-00"), QString(), 1000);
        else
            hub.answer(QStringLiteral("fetchProgramInfo"), status, answer);
        set_mode(mode);
        // Boxes from the preset sync are dropped, so only those of the sync under test are
        // compared.
        MessageBox::clearShown();
        // Answers are taken in queue order: Ok for the API Info box, then the row's reply for the
        // question.
        if (boxes.contains(QStringLiteral("Update Information"))) {
            MessageBox::setNextAnswer(QMessageBox::Ok);  // the "API Info" box comes first
            MessageBox::setNextAnswer(QMessageBox::StandardButton(reply));
        }
        printed.clear();
        // A fresh session stands for a new start-up before the sync under test.
        session.emplace();

        QCOMPARE(ProgramInfoSync::sync_at_start_up(), ProgramInfoSync::Sync::GoOn);  // the start-up goes on

        QCOMPARE(printed, lines);
        QCOMPARE(stored_version(), version);
        QStringList shown;
        // A question or the debug listing keeps only its title, because its text is checked
        // elsewhere or is long; any other box is kept as "title: text".
        for (const MessageBox::Shown &box : MessageBox::shown())
            shown << (box.kind == MessageBox::Kind::Question || box.text.startsWith(QStringLiteral("program_id: 7\n"))
                          ? box.title
                          : box.title + QStringLiteral(": ") + box.text);
        QCOMPARE(shown, boxes);
    }

    // The debug question lists every member in record order with both values.
    void questionListsEveryMember()
    {
        set_mode(Mode::Debug);
        ProgramInfo existing;
        // Existing holds the id as text and lacks program_name; fresh holds the id as a number.
        existing.members = {{QStringLiteral("program_id"), QStringLiteral("7")},
                            {QStringLiteral("version_number"), QStringLiteral("1.0")}};
        ProgramInfo fresh;
        fresh.members = {{QStringLiteral("program_id"), qint64(7)},
                         {QStringLiteral("program_name"), QStringLiteral("OVRIN:Pindle")},
                         {QStringLiteral("version_number"), QStringLiteral("2.0")}};
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QCOMPARE(ProgramInfoSync::prompt_user_with_info(existing, fresh), ProgramInfoSync::Consent::Store);
        const MessageBox::Shown box = MessageBox::last();
        QCOMPARE(box.kind, MessageBox::Kind::Question);
        QCOMPARE(box.title, QStringLiteral("Update Information"));
        // A member missing from existing prints as "Not Available", and 7 as text and as a number
        // both print 7; the padding lines "New:" up under "Existing:".
        QCOMPARE(box.text,
                 QStringLiteral("Found existing program information:\n\n"
                                "program_id:\nExisting: 7\n      New: 7\n\n"
                                "program_name:\nExisting: Not Available\n      New: OVRIN:Pindle\n\n"
                                "version_number:\nExisting: 1.0\n      New: 2.0\n\n"
                                "Do you want to update this information?"));
        // Unanswered, the box gives its default button, No.
        QCOMPARE(ProgramInfoSync::prompt_user_with_info(existing, fresh), ProgramInfoSync::Consent::Keep);
    }

    // Only the twelve members count: extra stored columns and extra fetched members never make a
    // difference; numbers and texts compare as text; an absent value equals only an absent one.
    void mismatch_data()
    {
        // An invalid QVariant means the member is left out of the record, not stored as a null
        // value.
        QTest::addColumn<QVariant>("stored");  // invalid: absent from the record
        QTest::addColumn<QVariant>("fetched");
        QTest::addColumn<bool>("differs");
        QTest::newRow("7 and \"7\"") << QVariant(QStringLiteral("7")) << QVariant(qint64(7)) << false;
        QTest::newRow("versions") << QVariant(QStringLiteral("1.0")) << QVariant(QStringLiteral("1.1")) << true;
        QTest::newRow("absent and absent") << QVariant() << QVariant() << false;
        // An empty text still counts as a value, so it differs from an absent member.
        QTest::newRow("absent and empty text") << QVariant() << QVariant(QStringLiteral("")) << true;
        QTest::newRow("text and absent") << QVariant(QStringLiteral("1.0")) << QVariant() << true;
    }

    void mismatch()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, fetched);
        QFETCH(bool, differs);
        const QString name = QStringLiteral("version_number");
        ProgramInfo existing;
        existing.members = {{QStringLiteral("program_id"), QStringLiteral("7")},
                            {QStringLiteral("extra"), QStringLiteral("only stored")}};
        if (stored.isValid())
            existing.members.append({name, stored});
        ProgramInfo fresh;
        fresh.members = {{QStringLiteral("program_id"), qint64(7)}};
        if (fetched.isValid())
            fresh.members.append({name, fetched});
        QCOMPARE(ProgramInfoSync::check_info_mismatch(existing, fresh), differs);
        // The same expectation must hold after the hub adds a member the stored record lacks.
        fresh.members.append({QStringLiteral("added_by_the_hub"), QStringLiteral("x")});
        QCOMPARE(ProgramInfoSync::check_info_mismatch(existing, fresh), differs);
    }
};

QTEST_MAIN(TestProgramInfoSync)
#include "TestProgramInfoSync.moc"
