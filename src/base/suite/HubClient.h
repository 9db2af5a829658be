#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

// Calls of the maker's hub API: a GET of https://{[hub] host}/hub/db/app-api.php with the key in
// the "API_KEY" header and the action, then the action's own parameter, in the query; over HTTPS
// with the certificates verified (the system's, and the one of [hub] ca_file where set). No
// redirect is followed, so the key goes to no other address, and an answer is read up to
// kMaxAnswerBytes.
namespace HubClient {

// The largest answer read; a larger one fails the call, and nothing of it is used.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

struct Reply
{
    bool answered = false;  // false: the call itself failed, `error` says why
    int status = 0;
    QByteArray body;
    QString error;
};

Reply call(const QString &action, const QString &parameter, const QString &value);

// The certificates to trust: the system's, and a development hub's authority where configured.
// The update download trusts the same.
QSslConfiguration tls();

// Begins a start-up's calls afresh. All calls of one start-up share one time-out of
// [hub] timeout_ms: each waits at most for what the calls before it left, and once it is spent
// a call fails at once. A start-up also waits for an unreachable hub once: after a call has
// failed at the connection (refused, not resolved, TLS, time-out), later calls of the same
// start-up fail at once with the same description.
void begin_start_up();

// How long this start-up's calls took, so far.
qint64 time_spent_ms();

}  // namespace HubClient
