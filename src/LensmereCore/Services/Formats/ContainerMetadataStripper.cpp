/*
 * Adapts the std::string stripping functions to QByteArray. The input is lent as a view without
 * copying, the shared function does the work, and its result is copied into a new array, or its
 * nullopt passed on.
 */
#include "LensmereCore/Services/Formats/ContainerMetadataStripper.h"

#include "LensmereCore/Services/Formats/ContainerMetadataStripping.h"

namespace {

std::optional<QByteArray> asBytes(const std::optional<std::string>& stripped) {
    if (!stripped) return std::nullopt;
    return QByteArray::fromStdString(*stripped);
}

// The view borrows the array's memory, so the array must outlive it.
std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

namespace ContainerMetadataStripper {

std::optional<QByteArray> stripJpeg(const QByteArray& file, std::optional<int> keepOrientation) {
    return asBytes(ContainerMetadataStripping::stripJpeg(viewOf(file), keepOrientation));
}

std::optional<QByteArray> stripPng(const QByteArray& file, std::optional<int> keepOrientation) {
    return asBytes(ContainerMetadataStripping::stripPng(viewOf(file), keepOrientation));
}

}  // namespace ContainerMetadataStripper
