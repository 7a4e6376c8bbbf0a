#pragma once
// One model entry (a compiled model folder or a model package) found in the super-resolution
// engine's models folder. Value type; safe from any thread. Not coded.
#include <QString>

struct LocalCoreMLModelInfo {
    QString id;        // the entry's full path
    QString name;      // the file name without its extension
    QString path;      // the full path again
    qint64 sizeBytes;  // the entry's file size; 0 for folders or when it cannot be read
    QString kind;      // the extension in upper case: "MLMODELC" or "MLPACKAGE"

    bool operator==(const LocalCoreMLModelInfo&) const = default;
};
