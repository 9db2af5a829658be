/*
 * Gives the fixed member order of a program info record and looks values up among its name–value
 * pairs.
 */
#include "suite/ProgramInfo.h"

#include <QStringList>

const QStringList &ProgramInfo::member_names()
{
    // Built once on first use; the order matches the columns of the program_info table.
    static const QStringList names{QStringLiteral("program_id"),        QStringLiteral("program_name"),
                                   QStringLiteral("version_number"),    QStringLiteral("install_date"),
                                   QStringLiteral("last_update_date"),  QStringLiteral("exe_location"),
                                   QStringLiteral("file_locations"),    QStringLiteral("program_product_page_url"),
                                   QStringLiteral("download_location"), QStringLiteral("tutorial_url"),
                                   QStringLiteral("about_url"),         QStringLiteral("github_url")};
    return names;
}

std::optional<QVariant> ProgramInfo::value(const QString &name) const
{
    // Scans in order and returns the first match, so with a duplicate name the earlier value wins;
    // a null value that is present still gives a filled optional.
    for (const auto &[member, value] : members) {
        if (member == name)
            return value;
    }
    return std::nullopt;
}

QString ProgramInfo::text_of(const QVariant &value)
{
    // QVariant::toString turns qint64 7 into "7" and returns text unchanged.
    return value.toString();
}
