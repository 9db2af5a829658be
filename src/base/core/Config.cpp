#include "core/Config.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"

#include <QMutex>
#include <QSet>
#include <QSettings>

namespace {
QVariant setting(const QString &key, const QVariant &fallback)
{
    QSettings settings(Locations::settings_file(), QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 reads INI files as UTF-8 only; Qt 5 would take each byte for a Latin-1 character.
    settings.setIniCodec("UTF-8");
#endif
    return settings.value(key, fallback);
}
}  // namespace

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
    const QString text = value(key, QString::number(fallback)).trimmed();
    bool valid = false;
    const int number = text.toInt(&valid);
    if (valid && number >= lowest && number <= highest)
        return number;
    // Settings are read afresh at every use: a wrong value is told once, not at every read.
    static QMutex reported_lock;
    static QSet<QString> reported;
    const QMutexLocker locker(&reported_lock);
    if (!reported.contains(key + QLatin1Char('=') + text)) {
        reported.insert(key + QLatin1Char('=') + text);
        DiagnosticLog::error(QStringLiteral("Setting [%1] %2 is \"%3\", not a whole number from %4 to %5; %6 is used.")
                                 .arg(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1), text)
                                 .arg(lowest)
                                 .arg(highest)
                                 .arg(fallback));
    }
    return fallback;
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

QStringList Config::ignore_patterns() const
{
    // Partial downloads, then the markers that editors keep beside an open document.
    const QStringList defaults{
        QStringLiteral("*.part"),    QStringLiteral("*.crdownload"), QStringLiteral("*.download"),
        QStringLiteral("*.partial"), QStringLiteral("*.tmp"),        QStringLiteral("~$*"),
        QStringLiteral(".~lock.*#"), QStringLiteral(".*.swp"),       QStringLiteral(".*.swo"),
        QStringLiteral(".*.swx"),    QStringLiteral(".#*")};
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
