#pragma once

#include <QDialog>

// Why and where to support the maker, with the donation link and the maker's other addresses.
class DonateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DonateDialog(QWidget *parent = nullptr);
};
