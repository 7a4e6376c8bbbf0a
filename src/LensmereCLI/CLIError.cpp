#include "LensmereCLI/CLIError.h"

CLIError::CLIError(Kind kind, QString carried, QString description)
    : KestError(std::move(description)), kind_(kind), carried_(std::move(carried)) {}

CLIError CLIError::missingArgument(const QString& argument) {
    return CLIError(Kind::missingArgument, argument, QStringLiteral("Missing required argument: ") + argument);
}

CLIError CLIError::unreadableImage(const QString& pathAsTyped) {
    return CLIError(Kind::unreadableImage, pathAsTyped, QStringLiteral("Could not read image at ") + pathAsTyped);
}
