#pragma once
// One planned rename: where the file is, the name it would get and whether it must not be moved.
// Identified by `id`, fresh for every planned item. Value type; safe from any thread.
#include <QString>
#include <QUuid>

struct BatchRenamePlanItem {
    QUuid id;
    QString sourceURL;       // the file's current path
    QString proposedName;    // new file name, extension included
    QString destinationURL;  // the source's folder joined with proposedName
    bool hasConflict = false;

    friend bool operator==(const BatchRenamePlanItem&, const BatchRenamePlanItem&) = default;
};
