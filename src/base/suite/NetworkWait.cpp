/*
 * Blocks a worker thread in a local event loop until the reply finishes, with a single-shot timer
 * that aborts it when time runs out.
 */
#include "suite/NetworkWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace NetworkWait {

bool finish(QNetworkReply *reply, int time_out_ms, TimeOut kind)
{
    Q_ASSERT(QThread::currentThread() != QCoreApplication::instance()->thread());
    // A reply that has already finished emits no further finished signal, so entering the loop
    // would end only at the time-out.
    if (reply->isFinished())
        return true;
    QEventLoop waiting;
    QTimer time_out;
    time_out.setSingleShot(true);
    bool timed_out = false;
    QObject::connect(&time_out, &QTimer::timeout, &waiting, [&] {
        timed_out = true;
        reply->abort();
    });
    // With Silence, every progress signal restarts the timer, so only a gap of time_out_ms with no
    // data aborts the reply.
    if (kind == TimeOut::Silence)
        QObject::connect(reply, &QNetworkReply::downloadProgress, &time_out, [&] { time_out.start(time_out_ms); });
    QObject::connect(reply, &QNetworkReply::finished, &waiting, &QEventLoop::quit);
    time_out.start(time_out_ms);
    waiting.exec();
    return !timed_out;
}

}  // namespace NetworkWait
