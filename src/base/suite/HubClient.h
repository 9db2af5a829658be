#pragma once

#include "core/Result.h"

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

// The hub's answer, whatever its status.
struct Reply
{
    int status = 0;
    QByteArray body;
};

// Fails when the call itself does, with the reason. Counts against the current HubSession.
Result<Reply> call(const QString &action, const QString &parameter, const QString &value);

// The certificates to trust: the system's, and a development hub's authority where configured.
// The update download trusts the same.
QSslConfiguration tls();

}  // namespace HubClient
