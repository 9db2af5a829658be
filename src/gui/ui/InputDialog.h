#pragma once

#include <QList>
#include <QString>
#include <optional>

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
        QString text;
    };

    // The text entered, the input line starting with `text`; none when the question was
    // cancelled.
    static std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                          const QString &text = QString());

    // Test seam.
    static void setTesting(bool testing);
    static void setNextResult(const QString &text, bool ok = true);
    static QList<Request> requests();
    static void clearRequests();
};
