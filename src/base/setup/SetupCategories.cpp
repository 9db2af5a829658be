/*
 * Holds the setup guide's fixed category tables, each built once on first call as a function-local
 * static and handed out by reference. The basic list holds names alone; the advanced table pairs
 * each name with its extensions, and its first nine names are the basic list in the same order.
 */
#include "setup/SetupCategories.h"

namespace {

// The extensions are plain ASCII.
QStringList ascii(std::initializer_list<const char *> texts)
{
    // QLatin1String maps each byte to one character, which matches the text only because every
    // entry here is ASCII; a non-ASCII byte would turn into a different character.
    QStringList list;
    for (const char *text : texts)
        list.append(QLatin1String(text));
    return list;
}

}  // namespace

namespace SetupCategories {

const QStringList &basic_folders()
{
    // The initialization of a function-local static runs once, even when several threads call
    // first at the same time.
    static const QStringList folders = {
        QStringLiteral("Documents"), QStringLiteral("Images"),       QStringLiteral("Videos"),
        QStringLiteral("Audios"),    QStringLiteral("Archives"),     QStringLiteral("Programming"),
        QStringLiteral("eBooks"),    QStringLiteral("Spreadsheets"), QStringLiteral("Presentations"),
    };
    // The reference stays valid for the rest of the program, since the static is never rebuilt.
    return folders;
}

const QVector<SetupCategory> &advanced_folders()
{
    // Some extensions stand under more than one category: pdf in Documents and eBooks, svg, eps
    // and ai in Images and Vector Graphics, obj in Design & CAD and 3D Models, c, cpp and java in
    // Programming and Scientific & Engineering.
    static const QVector<SetupCategory> categories = {
        {QStringLiteral("Documents"),
         ascii({"txt", "docx", "pdf", "odt", "rtf", "md", "doc", "xlsb", "xlsm", "log", "ini", "conf"})},
        {QStringLiteral("Images"),
         ascii({"jpg", "jpeg", "png", "gif", "bmp", "svg", "tif", "tiff", "psd", "ai", "eps", "heic", "ico", "webp"})},
        {QStringLiteral("Videos"), ascii({"mp4", "mov", "wmv", "flv", "avi", "mkv", "mpeg", "mpg", "m4v", "webm"})},
        {QStringLiteral("Audios"), ascii({"mp3", "wav", "aac", "flac", "ogg", "m4a", "wma", "aiff", "alac"})},
        {QStringLiteral("Archives"), ascii({"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "iso", "jar"})},
        {QStringLiteral("Programming"),
         ascii({"py",  "js",  "java", "cpp", "c",   "cs",  "php", "rb",  "swift", "go",   "ts",   "json",
                "xml", "yml", "yaml", "sh",  "bat", "ps1", "tsx", "jsx", "scss",  "less", "html", "css"})},
        {QStringLiteral("eBooks"), ascii({"epub", "mobi", "azw", "azw3", "fb2", "ibook", "pdf", "cbr", "cbz"})},
        {QStringLiteral("Spreadsheets"), ascii({"xls", "xlsx", "ods", "csv", "slk"})},
        {QStringLiteral("Presentations"), ascii({"ppt", "pptx", "odp", "key", "pps"})},
        {QStringLiteral("Design & CAD"),
         ascii({"dwg", "dxf", "skp", "3ds", "max", "blend", "obj", "fbx", "fig", "sketch"})},
        {QStringLiteral("3D Models"), ascii({"stl", "obj", "dae", "3dm"})},
        {QStringLiteral("Vector Graphics"), ascii({"svg", "eps", "ai"})},
        {QStringLiteral("Scripts & Executables"), ascii({"exe", "msi", "bin", "cmd", "pl"})},
        {QStringLiteral("Databases"), ascii({"sql", "db", "mdb", "accdb", "sqlite", "dbf"})},
        {QStringLiteral("Financial"), ascii({"qfx", "qif", "ofx"})},
        {QStringLiteral("Scientific & Engineering"),
         ascii({"mat", "sci", "ipynb", "rdata", "r", "m", "c", "cpp", "java"})},
        {QStringLiteral("Emails"), ascii({"eml", "msg", "pst", "ost", "mbox"})},
        {QStringLiteral("Backups"), ascii({"bak", "tmp", "old", "snapshot", "gho", "tib"})},
    };
    return categories;
}

}  // namespace SetupCategories
