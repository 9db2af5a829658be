#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every one-line text question of the program goes through here. In testing mode nothing is
// shown: the request is recorded and answered with the next queued result (or cancelled).
class InputDialog
{
public:
    struct Request
    {
        QWidget *parent;
        QString title;
        QString label;
    };

    static QString getText(QWidget *parent, const QString &title, const QString &label, bool *ok);

    // Test seam.
    static void setTesting(bool testing);
    static void setNextResult(const QString &text, bool ok = true);
    static QList<Request> requests();
    static void clearRequests();
};
