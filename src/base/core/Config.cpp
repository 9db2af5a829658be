/*
 * Reads and writes the program's settings in an INI file whose path comes from Locations. There is
 * no cache: every getter opens the file afresh through setting() or value(), so a change made by
 * hand or by store() shows at the next read. The typed readers build on value(). flag() takes true
 * or false, whole_number() checks a range and falls back, and time() parses ISO dates with
 * milliseconds. Writers go through store(), which sets the given keys, syncs, and reports a failed
 * write once per run; set_time() instead removes the key when the time is invalid.
 */
#include "core/Config.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"

#include <QDir>
#include <QMutex>
#include <QSet>
#include <QSettings>

namespace {
void use_utf8(QSettings &settings)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 reads INI files as UTF-8 only; Qt 5 would take each byte for a Latin-1 character.
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings);
#endif
}

// Opens a new QSettings on each call and returns the fallback when the key is absent, so any
// QVariant can be the default (ignore_patterns passes a list).
QVariant setting(const QString &key, const QVariant &fallback)
{
    QSettings settings(Locations::settings_file(), QSettings::IniFormat);
    use_utf8(settings);
    return settings.value(key, fallback);
}
}  // namespace

// One function-local instance, built on the first call; C++ makes that first initialisation
// thread-safe.
Config &Config::instance()
{
    static Config config;
    return config;
}

QString Config::value(const QString &key, const QString &fallback) const
{
    return setting(key, fallback).toString();
}

int Config::whole_number(const QString &key, int fallback, int lowest, int highest) const
{
    // The fallback goes in as text, so a missing key parses back to the fallback itself and passes
    // the range check without an error line; for example, no hub/timeout_ms gives "10000", which
    // lies in 1..600000.
    const QString text = value(key, QString::number(fallback)).trimmed();
    bool valid = false;
    const int number = text.toInt(&valid);
    if (valid && number >= lowest && number <= highest)
        return number;
    // Settings are read afresh at every use: a wrong value is told once, not at every read.
    static QMutex reported_lock;
    // Keyed by name and value together: the same wrong value is told once per run, but a different
    // wrong value for the same key is told again, e.g. "sorting/settle_ms=abc" and then
    // "sorting/settle_ms=-5".
    static QSet<QString> reported;
    // The set is shared by every caller of every setting, so it is read and changed only under
    // this lock.
    const QMutexLocker locker(&reported_lock);
    if (!reported.contains(key + QLatin1Char('=') + text)) {
        reported.insert(key + QLatin1Char('=') + text);
        // The key is split at its first '/' into section and name, so "hub/timeout_ms" is shown as
        // [hub] timeout_ms.
        DiagnosticLog::error(QStringLiteral("Setting [%1] %2 is \"%3\", not a whole number from %4 to %5; %6 is used.")
                                 .arg(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1), text)
                                 .arg(lowest)
                                 .arg(highest)
                                 .arg(fallback));
    }
    return fallback;
}

void Config::store(const QList<QPair<QString, QVariant>> &values)
{
    QSettings settings(Locations::settings_file(), QSettings::IniFormat);
    use_utf8(settings);
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
    // sync() writes to disk now, so status() below reflects this write rather than a later one.
    settings.sync();
    // One report per run across all keys; later failed writes stay silent.
    static bool reported = false;
    if (settings.status() != QSettings::NoError && !reported) {
        reported = true;
        DiagnosticLog::error(QStringLiteral("Cannot write the settings file %1; what this run changes is not kept.")
                                 .arg(QDir::toNativeSeparators(Locations::settings_file())));
    }
}

// "true" or "false" in any case; anything else is the fallback.
bool Config::flag(const QString &key, bool fallback) const
{
    // A missing key gives empty text, which matches neither word and so yields the fallback; "
    // TRUE " counts as true.
    const QString text = value(key, QString()).trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

bool Config::notify_moves() const
{
    return flag(QStringLiteral("notify/moves"), true);
}

bool Config::learning_enabled() const
{
    return flag(QStringLiteral("learning/enabled"), true);
}

void Config::set_learning_enabled(bool on)
{
    store({{QStringLiteral("learning/enabled"), on ? QStringLiteral("true") : QStringLiteral("false")}});
}

bool Config::continuous_sorting() const
{
    return flag(QStringLiteral("sorting/continuous"), false);
}
void Config::set_continuous_sorting(bool on)
{
    store({{QStringLiteral("sorting/continuous"), on ? QStringLiteral("true") : QStringLiteral("false")}});
}

QDateTime Config::time(const QString &key) const
{
    // Empty or malformed text parses to an invalid QDateTime, which callers read as none stored.
    return QDateTime::fromString(value(key, QString()).trimmed(), Qt::ISODateWithMs);
}

void Config::set_time(const QString &key, const QDateTime &at)
{
    if (at.isValid()) {
        // Converted to UTC first, so the stored text reads back as the same instant whatever the
        // local time zone.
        store({{key, at.toUTC().toString(Qt::ISODateWithMs)}});
        return;
    }
    // An invalid time deletes the key rather than writing empty text, so time() afterwards returns
    // an invalid QDateTime; QSettings writes the removal when it is destroyed.
    QSettings settings(Locations::settings_file(), QSettings::IniFormat);
    use_utf8(settings);
    settings.remove(key);
}

QDateTime Config::continuous_since() const
{
    return time(QStringLiteral("sorting/continuous_since"));
}
void Config::set_continuous_since(const QDateTime &at)
{
    set_time(QStringLiteral("sorting/continuous_since"), at);
}

QDateTime Config::last_end() const
{
    return time(QStringLiteral("sorting/last_end"));
}
void Config::set_last_end(const QDateTime &at)
{
    set_time(QStringLiteral("sorting/last_end"), at);
}

QString Config::theme() const
{
    return value(QStringLiteral("appearance/theme"), QString());
}
void Config::set_theme(const QString &name)
{
    store({{QStringLiteral("appearance/theme"), name}});
}

QRect Config::window_geometry() const
{
    // All four numbers must parse, and width and height must be positive; a missing y or a width
    // of 0 gives a null QRect, meaning no stored frame.
    int numbers[4];
    const char *keys[] = {"window/x", "window/y", "window/width", "window/height"};
    for (int i = 0; i < 4; ++i) {
        bool valid = false;
        numbers[i] = value(QLatin1String(keys[i]), QString()).trimmed().toInt(&valid);
        if (!valid)
            return QRect();
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return QRect();
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}
void Config::set_window_geometry(const QRect &geometry)
{
    // The four values go in one store() call, so a single sync writes them together.
    store({{QStringLiteral("window/x"), geometry.x()},
           {QStringLiteral("window/y"), geometry.y()},
           {QStringLiteral("window/width"), geometry.width()},
           {QStringLiteral("window/height"), geometry.height()}});
}

QString Config::hub_host() const
{
    return value(QStringLiteral("hub/host"), QStringLiteral("hub.ovrin.com"));
}
QString Config::api_key() const
{
    return value(QStringLiteral("hub/api_key"), QString());
}
QString Config::ca_file() const
{
    return value(QStringLiteral("hub/ca_file"), QString());
}
int Config::timeout_ms() const
{
    // Milliseconds from 1 to 600000; anything outside that range is replaced by 10000, with one
    // error line.
    return whole_number(QStringLiteral("hub/timeout_ms"), 10000, 1, 600000);
}

QString Config::update_public_key() const
{
    return value(QStringLiteral("update/public_key"), QStringLiteral(PINDLE_UPDATE_PUBLIC_KEY));
}

int Config::settle_ms() const
{
    // 0 sorts a file as soon as it is seen.
    return whole_number(QStringLiteral("sorting/settle_ms"), 1000, 0, 600000);
}

int Config::remote_quiet_s() const
{
    // Zero is allowed here, unlike remote_scan_s, whose interval starts at 1 second; both top out
    // at 86400 seconds.
    return whole_number(QStringLiteral("sorting/remote_quiet_s"), 60, 0, 86400);
}

int Config::remote_scan_s() const
{
    return whole_number(QStringLiteral("sorting/remote_scan_s"), 30, 1, 86400);
}

QStringList Config::ignore_patterns() const
{
    // Partial downloads, then the markers that editors keep beside an open document.
    const QStringList defaults{
        QStringLiteral("*.part"),    QStringLiteral("*.crdownload"), QStringLiteral("*.download"),
        QStringLiteral("*.partial"), QStringLiteral("*.tmp"),        QStringLiteral("~$*"),
        QStringLiteral(".~lock.*#"), QStringLiteral(".*.swp"),       QStringLiteral(".*.swo"),
        QStringLiteral(".*.swx"),    QStringLiteral(".#*")};
    // The default list applies only when the key is absent; a stored list replaces it whole, and
    // empty entries are dropped so they never act as a pattern.
    QStringList patterns = setting(QStringLiteral("sorting/ignore"), defaults).toStringList();
    patterns.removeAll(QString());
    return patterns;
}

QString Config::website() const
{
    return value(QStringLiteral("links/website"), QStringLiteral("https://www.ovrin.com"));
}
QString Config::donate() const
{
    return value(QStringLiteral("links/donate"), QStringLiteral("https://www.ovrin.com/donate"));
}
QString Config::support_email() const
{
    return value(QStringLiteral("links/support_email"), QStringLiteral("support@ovrin.com"));
}
QString Config::linkedin() const
{
    return value(QStringLiteral("links/linkedin"), QStringLiteral("https://www.linkedin.com/company/ovrin"));
}
