#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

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
    // On a network or FUSE file system: how long a file must have been unchanged before it is
    // moved, and how often continuous sorting looks at such a folder for what other computers
    // wrote there.
    int remote_quiet_s() const;
    int remote_scan_s() const;

    // [notify]
    bool notify_moves() const;  // tray notifications of what continuous sorting moved

    // [learning]
    // Whether the files the user moves by hand out of the watch folders are counted, and a rule
    // offered for what was done three times alike.
    bool learning_enabled() const;
    void set_learning_enabled(bool on);

    // What the last run left for the next start: whether continuous sorting was on ([sorting]
    // continuous), the theme picked last ([appearance] theme) and the main window's frame
    // ([window] x, y, width, height; a null rect when none is stored). Written as they change; a
    // settings file that can't be written is told once.
    bool continuous_sorting() const;
    void set_continuous_sorting(bool on);
    // Since when continuous sorting has covered the watch folders ([sorting] continuous_since: the
    // time it was switched on, or the end whose arrivals it took up) and when the program last
    // ended normally ([sorting] last_end), in UTC; invalid when none is stored. An invalid time
    // given removes the key.
    QDateTime continuous_since() const;
    void set_continuous_since(const QDateTime &at);
    QDateTime last_end() const;
    void set_last_end(const QDateTime &at);
    QString theme() const;
    void set_theme(const QString &name);
    QRect window_geometry() const;
    void set_window_geometry(const QRect &geometry);

    // [links]
    QString website() const;
    QString donate() const;
    QString support_email() const;
    QString linkedin() const;

private:
    QString value(const QString &key, const QString &fallback) const;
    void store(const QList<QPair<QString, QVariant>> &values);
    bool flag(const QString &key, bool fallback) const;
    // The whole number under `key` when it lies in [lowest, highest]; otherwise the fallback, and
    // one ERROR line naming the setting.
    int whole_number(const QString &key, int fallback, int lowest, int highest) const;
    QDateTime time(const QString &key) const;
    void set_time(const QString &key, const QDateTime &at);
};
