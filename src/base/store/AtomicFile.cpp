#include "store/AtomicFile.h"

#include <QSaveFile>

namespace AtomicFile {

Result<> write(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // A short write (disk full, size limit) is not an error to Qt; only the next write reports
    // the cause. Unbuffered, so a buffered remainder cannot be dropped silently at commit.
    for (qint64 done = 0; written && done < content.size();) {
        const qint64 count = file.write(content.constData() + done, content.size() - done);
        written = count > 0;
        done += count;
    }
    if (!written || !file.commit())
        return Error(file.errorString());
    return {};
}

}  // namespace AtomicFile
