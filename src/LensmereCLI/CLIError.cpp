/*
 * Each factory gets its wording from the front end's std::string functions, converting to UTF-8
 * and back, and hands it to the private constructor with the kind and the argument concerned.
 */
#include "LensmereCLI/CLIError.h"

#include "LensmereCLI/FrontEndCore.h"

#include <QStringDecoder>

CLIError::CLIError(Kind kind, QString carried, QString description)
    : KestError(std::move(description)), kind_(kind), carried_(std::move(carried)) {}

CLIError CLIError::missingArgument(const QString& argument) {
    return CLIError(Kind::missingArgument, argument,
                    QString::fromStdString(LensmereFrontEnd::missingArgumentText(argument.toStdString())));
}

CLIError CLIError::unfaithfulArgument(const QString& shown) {
    return CLIError(Kind::unfaithfulArgument, shown,
                    QString::fromStdString(LensmereFrontEnd::unfaithfulArgumentText(shown.toStdString())));
}

CLIError CLIError::unreadableImage(const QString& pathAsTyped, const QString& reason) {
    const QByteArray text = QByteArray::fromStdString(
        LensmereFrontEnd::unreadableImageText(pathAsTyped.toUtf8().toStdString(), reason.toUtf8().toStdString()));
    // Stateless replaces a sequence cut off at the end instead of holding it for another call;
    // ConvertInitialBom keeps a leading byte order mark that decoding would drop.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Only the path is carried; the reason survives just inside the message.
    return CLIError(Kind::unreadableImage, pathAsTyped, utf8(text));
}
