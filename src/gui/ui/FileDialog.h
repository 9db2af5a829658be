#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every file and folder chooser of the program goes through here. In testing mode nothing is
// shown: the request is recorded and answered with the next queued result ("" cancels).
class FileDialog
{
public:
    enum class Kind { ExistingDirectory, SaveFile, OpenFile };
    struct Request
    {
        Kind kind;
        QWidget *parent;
        QString caption;
        QString dir;
        QString filter;
    };

    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

    // Test seam.
    static void setTesting(bool testing);
    static void setNextResult(const QString &result);
    static QList<Request> requests();
    static void clearRequests();

private:
    static bool answer(const Request &request, QString *result);
};
