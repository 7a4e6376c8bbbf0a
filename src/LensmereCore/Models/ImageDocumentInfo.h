#pragma once
// The file and pixel facts of one image, with the display texts the filmstrip, the inspector and the
// command-line "info" command show. The folder browser fills it; it is rebuilt from the file on every
// read and never stored. Immutable in use (fill it once with designated initializers).
// Identity is `url`, the standardized (absolute, cleaned) path. Value type; safe from any thread;
// every text is locale-independent.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <optional>

struct ImageDocumentInfo {
    QString url{};            // absolute, cleaned path (QDir::cleanPath)
    QString fileName{};       // last path component, extension included
    QString fileExtension{};  // upper case; empty when the name has none
    qint64 fileSizeBytes = 0;
    qint64 pixelWidth = 0;   // of the upright image
    qint64 pixelHeight = 0;  // of the upright image
    std::optional<QString> colorModel{};
    std::optional<QString> colorProfile{};
    std::optional<qint64> dpi{};  // horizontal, truncated
    bool hasAlpha = false;
    qint64 frameCount = 0;
    std::optional<QDateTime> modifiedAt{};

    const QString& id() const { return url; }
    // "4032 × 3024" (U+00D7 between single spaces).
    QString dimensionsText() const;
    // "%.1f MP" of width × height ÷ 1,000,000; "12.2 MP". The product is taken in 128 bits, so even
    // sides whose product leaves the 64-bit range give a text rather than undefined behaviour.
    QString megapixelsText() const;
    // The file size as a file manager words it, in decimal units: "Zero KB", "1 byte", "999 bytes",
    // "12 KB", "1.2 MB", "1.23 GB".
    QString formattedFileSize() const;
    bool isAnimated() const { return frameCount > 1; }

    // The byte-count wording of formattedFileSize for any count, for other sizes the interface shows.
    static QString formatByteCount(qint64 bytes);

    friend bool operator==(const ImageDocumentInfo&, const ImageDocumentInfo&) = default;
};

size_t qHash(const ImageDocumentInfo& info, size_t seed = 0) noexcept;
