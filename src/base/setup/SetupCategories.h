#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The ready-made category folders of the setup guide and the extensions each one collects.
struct SetupCategory
{
    QString name;            // folder name, used unchanged
    QStringList extensions;  // lower case, without a dot, in table order
};

namespace SetupCategories {

// The nine categories of the Basic level, in order.
const QStringList &basic_folders();

// All eighteen categories, in order; the first nine are the basic ones.
const QVector<SetupCategory> &advanced_folders();

}  // namespace SetupCategories
