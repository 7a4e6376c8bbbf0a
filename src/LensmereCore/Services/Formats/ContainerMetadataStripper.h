#pragma once
// Removes every metadata block from a JPEG or PNG file in memory: the Qt form of
// ContainerMetadataStripping.h, which holds the rules and says what is kept.
// Pure functions, safe from any thread. None when the file's structure cannot be followed.
#include <QByteArray>
#include <optional>

namespace ContainerMetadataStripper {

std::optional<QByteArray> stripJpeg(const QByteArray& file, std::optional<int> keepOrientation);
std::optional<QByteArray> stripPng(const QByteArray& file, std::optional<int> keepOrientation);

}  // namespace ContainerMetadataStripper
