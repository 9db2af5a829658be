/*
 * Every getter reads the INI settings file afresh through a new QSettings, so an edit to the file
 * shows at the next call, and returns a built-in default when the key is absent.
 */
#include "app/Config.h"

#include "app/Locations.h"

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
    // Made on the first call and shared afterwards; C++11 makes this first construction
    // thread-safe.
    static Config config;
    return config;
}

QString Config::value(const QString &key, const QString &fallback) const
{
    return setting(key, fallback).toString();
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
    return value(QStringLiteral("hub/timeout_ms"), QStringLiteral("10000")).toInt();
}

QString Config::update_public_key() const
{
    // The default is fixed at build time by a macro.
    return value(QStringLiteral("update/public_key"), QStringLiteral(PINDLE_UPDATE_PUBLIC_KEY));
}

int Config::settle_ms() const
{
    bool valid = false;
    // A value that is not a number or is negative gives the default: "250" gives 250, while "-5"
    // and "soon" both give 1000.
    const int value = this->value(QStringLiteral("sorting/settle_ms"), QStringLiteral("1000")).toInt(&valid);
    return valid && value >= 0 ? value : 1000;
}

QStringList Config::ignore_patterns() const
{
    const QStringList defaults{QStringLiteral("*.part"),     QStringLiteral("*.crdownload"),
                               QStringLiteral("*.download"), QStringLiteral("*.partial"),
                               QStringLiteral("*.tmp"),      QStringLiteral("~$*"),
                               QStringLiteral(".~lock.*#")};
    // An INI value written as a comma-separated list comes back as a list. Empty entries are
    // dropped, so a key left blank yields no patterns rather than the defaults.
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
