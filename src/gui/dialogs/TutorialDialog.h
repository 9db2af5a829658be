#pragma once

#include <QDialog>

class QTabWidget;

// A short guide to the program, one tab per topic.
class TutorialDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TutorialDialog(QWidget *parent = nullptr);

    QTabWidget *tabWidget = nullptr;

private:
    void setupTabs();
    void addTutorialTab(const QString &title, const QString &content);
};
