/*
 * Offers a newer version to the user. It reads download_location and exe_location from the
 * ProgramInfo record, and warns and declines when either is missing. Otherwise it asks a Yes/No
 * question whose default is No, and on Yes returns whatever download_and_extract_zip reports.
 */
#include "update/UpdateOffer.h"

#include "ui/MessageBox.h"
#include "update/UpdateStep.h"

namespace UpdateOffer {

namespace {
// An absent member and a null value both give an empty text, which offer_update treats as missing.
QString member_text(const ProgramInfo &record, const QString &name)
{
    const std::optional<QVariant> value = record.value(name);
    return value && !value->isNull() ? ProgramInfo::text_of(*value) : QString();
}
}  // namespace

bool offer_update(const ProgramInfo &new_info)
{
    const QString download_url = member_text(new_info, QStringLiteral("download_location"));
    const QString exe_location = member_text(new_info, QStringLiteral("exe_location"));
    if (download_url.isEmpty() || exe_location.isEmpty()) {
        MessageBox::warning(nullptr, QStringLiteral("Update Unavailable"),
                            QStringLiteral("The download URL or executable location is missing."));
        return false;
    }
    if (MessageBox::question(nullptr, QStringLiteral("Update Available"),
                             QStringLiteral("A new version is available. Do you want to download and use the new "
                                            "version?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        MessageBox::information(nullptr, QStringLiteral("Update Cancelled"),
                                QStringLiteral("The update has been cancelled."));
        // Any answer but Yes, including closing the box, cancels the update.
        return false;
    }
    return download_and_extract_zip(download_url, exe_location);
}

}  // namespace UpdateOffer
