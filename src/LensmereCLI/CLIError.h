#pragma once
// The command line's own two errors; every other error a command reports comes from the services.
#include "KestKit/Utilities/KestError.h"

class CLIError : public KestError {
public:
    enum class Kind { missingArgument, unreadableImage };

    static CLIError missingArgument(const QString& argument);
    static CLIError unreadableImage(const QString& pathAsTyped);

    Kind kind() const { return kind_; }
    const QString& carried() const { return carried_; }

private:
    CLIError(Kind kind, QString carried, QString description);
    Kind kind_;
    QString carried_;
};
