#include "setup/SetupCategories.h"

namespace SetupCategories {

const QStringList &basic_folders()
{
    static const QStringList folders = {
        QStringLiteral("Documents"), QStringLiteral("Images"),       QStringLiteral("Videos"),
        QStringLiteral("Audios"),    QStringLiteral("Archives"),     QStringLiteral("Programming"),
        QStringLiteral("eBooks"),    QStringLiteral("Spreadsheets"), QStringLiteral("Presentations"),
    };
    return folders;
}

const QVector<SetupCategory> &advanced_folders()
{
    static const QVector<SetupCategory> categories = {
        {QStringLiteral("Documents"),
         {"txt", "docx", "pdf", "odt", "rtf", "md", "doc", "xlsb", "xlsm", "log", "ini", "conf"}},
        {QStringLiteral("Images"),
         {"jpg", "jpeg", "png", "gif", "bmp", "svg", "tif", "tiff", "psd", "ai", "eps", "heic", "ico", "webp"}},
        {QStringLiteral("Videos"), {"mp4", "mov", "wmv", "flv", "avi", "mkv", "mpeg", "mpg", "m4v", "webm"}},
        {QStringLiteral("Audios"), {"mp3", "wav", "aac", "flac", "ogg", "m4a", "wma", "aiff", "alac"}},
        {QStringLiteral("Archives"), {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "iso", "jar"}},
        {QStringLiteral("Programming"),
         {"py",  "js",  "java", "cpp", "c",   "cs",  "php", "rb",  "swift", "go",   "ts",   "json",
          "xml", "yml", "yaml", "sh",  "bat", "ps1", "tsx", "jsx", "scss",  "less", "html", "css"}},
        {QStringLiteral("eBooks"), {"epub", "mobi", "azw", "azw3", "fb2", "ibook", "pdf", "cbr", "cbz"}},
        {QStringLiteral("Spreadsheets"), {"xls", "xlsx", "ods", "csv", "slk"}},
        {QStringLiteral("Presentations"), {"ppt", "pptx", "odp", "key", "pps"}},
        {QStringLiteral("Design & CAD"), {"dwg", "dxf", "skp", "3ds", "max", "blend", "obj", "fbx", "fig", "sketch"}},
        {QStringLiteral("3D Models"), {"stl", "obj", "dae", "3dm"}},
        {QStringLiteral("Vector Graphics"), {"svg", "eps", "ai"}},
        {QStringLiteral("Scripts & Executables"), {"exe", "msi", "bin", "cmd", "pl"}},
        {QStringLiteral("Databases"), {"sql", "db", "mdb", "accdb", "sqlite", "dbf"}},
        {QStringLiteral("Financial"), {"qfx", "qif", "ofx"}},
        {QStringLiteral("Scientific & Engineering"), {"mat", "sci", "ipynb", "rdata", "r", "m", "c", "cpp", "java"}},
        {QStringLiteral("Emails"), {"eml", "msg", "pst", "ost", "mbox"}},
        {QStringLiteral("Backups"), {"bak", "tmp", "old", "snapshot", "gho", "tib"}},
    };
    return categories;
}

}  // namespace SetupCategories
