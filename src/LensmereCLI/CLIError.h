#pragma once
// The command line's own errors; every other error a command reports comes from the services.
#include "KestKit/Utilities/KestError.h"

class CLIError : public KestError {
public:
    enum class Kind { missingArgument, unreadableImage, unfaithfulArgument };

    static CLIError missingArgument(const QString& argument);
    // "Could not read image at {path}: {reason}".
    static CLIError unreadableImage(const QString& pathAsTyped, const QString& reason);
    // An argument whose bytes are no valid text in the file-name encoding: as text it would name
    // another file. `shown` is the argument with its invalid bytes written as \xHH.
    static CLIError unfaithfulArgument(const QString& shown);

    Kind kind() const { return kind_; }
    const QString& carried() const { return carried_; }

private:
    CLIError(Kind kind, QString carried, QString description);
    Kind kind_;
    QString carried_;
};
