#include "LensmereCLI/CLIError.h"

CLIError::CLIError(Kind kind, QString carried, QString description)
    : KestError(std::move(description)), kind_(kind), carried_(std::move(carried)) {}

CLIError CLIError::missingArgument(const QString& argument) {
    return CLIError(Kind::missingArgument, argument, QStringLiteral("Missing required argument: ") + argument);
}

CLIError CLIError::unfaithfulArgument(const QString& shown) {
    return CLIError(Kind::unfaithfulArgument, shown,
                    QStringLiteral("Not valid UTF-8, so it cannot be opened under that name: ") + shown);
}

CLIError CLIError::unreadableImage(const QString& pathAsTyped, const QString& reason) {
    return CLIError(Kind::unreadableImage, pathAsTyped,
                    QStringLiteral("Could not read image at %1: %2").arg(pathAsTyped, reason));
}
