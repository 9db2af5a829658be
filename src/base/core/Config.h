#pragma once

#include <QString>
#include <QStringList>

// The program's identity, its build-time mode flags, and the settings kept in pindle.ini in
// the program folder. Tests may change the mode flags on the instance.
class Config
{
public:
    static Config &instance();

    const int program_id = 7;
    const QString program_name = QStringLiteral("OVRIN:Pindle");
    bool debug_mode = PINDLE_DEBUG_MODE;
    bool production_mode = PINDLE_PRODUCTION_MODE;

    // [hub]
    QString hub_host() const;  // a host name with an optional ":port"; every call goes to its fixed path
    QString api_key() const;   // never printed or logged
    QString ca_file() const;
    int timeout_ms() const;  // what all hub calls of one start-up may take together

    // [update]
    QString update_public_key() const;  // the minisign public key that signs update archives

    // [sorting]
    int settle_ms() const;                // quiet time before a watched file is sorted
    QStringList ignore_patterns() const;  // names never sorted: partial downloads, lock files

    // [links]
    QString website() const;
    QString donate() const;
    QString support_email() const;
    QString linkedin() const;

private:
    QString value(const QString &key, const QString &fallback) const;
    // The whole number under `key` when it lies in [lowest, highest]; otherwise the fallback, and
    // one ERROR line naming the setting.
    int whole_number(const QString &key, int fallback, int lowest, int highest) const;
};
