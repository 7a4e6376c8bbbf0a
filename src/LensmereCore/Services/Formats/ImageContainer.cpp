/*
 * Adapts Qt byte arrays and paths to the plain functions of ImageContainerSniffing: head bytes go
 * in as a view without copying, and paths pass through QFile::encodeName so that files are opened
 * by the file system's own bytes.
 */
#include "LensmereCore/Services/Formats/ImageContainer.h"

#include <QFile>

ImageContainer sniffImageContainer(const QByteArray& head, const QString& path) {
    return ImageContainerSniffing::sniff(std::string_view(head.constData(), size_t(head.size())),
                                         QFile::encodeName(path).toStdString());
}

QByteArray readImageHead(const QString& path) {
    return QByteArray::fromStdString(ImageContainerSniffing::readHead(QFile::encodeName(path).toStdString()));
}

std::optional<int> headerBitDepth(ImageContainer container, const QByteArray& head, const QString& path) {
    return ImageContainerSniffing::headerBitDepth(container, std::string_view(head.constData(), size_t(head.size())),
                                                  QFile::encodeName(path).toStdString());
}
