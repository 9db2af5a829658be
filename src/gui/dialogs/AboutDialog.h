#pragma once

#include <QDialog>

// Who makes the program, with links to the maker's website, LinkedIn page and support address.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
