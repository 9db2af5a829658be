#pragma once

#include "plugins/PindlePlugin.h"

#include <QByteArray>
#include <QFile>
#include <stdexcept>

// A test plug-in that, told of a file, appends its class's name to that file as a line: a test
// sees which instances the loader made, of which class, and in which order they are told.
class RecordingPlugin : public PindlePlugin
{
public:
    explicit RecordingPlugin(const char *class_name)
        : class_name(class_name)
    { }

    void on_file_detected(const QString &file_path) override
    {
        QFile record(file_path);
        if (!record.open(QIODevice::WriteOnly | QIODevice::Append) || record.write(class_name + '\n') < 0)
            throw std::runtime_error("cannot write the record");
    }

private:
    const QByteArray class_name;
};
