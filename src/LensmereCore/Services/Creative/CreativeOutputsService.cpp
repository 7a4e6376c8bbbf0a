#include "LensmereCore/Services/Creative/CreativeOutputsService.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// MARK: - Contact-sheet look

constexpr int kHeaderHeight = 72;
constexpr int kCaptionHeight = 46;
constexpr int kMinimumCellSide = 40;
constexpr int kMinimumWellHeight = 24;
constexpr int kWellInset = 20;  // the thumbnail keeps 10 pixels to each edge of its well
constexpr double kWellCornerRadius = 10;
constexpr int kHeaderFontSize = 28;
constexpr int kFileNameFontSize = 16;
constexpr int kDimensionsFontSize = 13;

struct SheetColors {
    QColor page;
    QColor well;
    QColor primaryText;
    QColor secondaryText;
};

SheetColors sheetColors(bool dark) {
    if (dark) {
        return {QColor::fromRgbF(0.09f, 0.10f, 0.12f), QColor::fromRgbF(0.14f, 0.15f, 0.18f), QColor(Qt::white),
                QColor::fromRgbF(0.72f, 0.72f, 0.72f)};
    }
    return {QColor::fromRgbF(0.98f, 0.98f, 0.99f), QColor::fromRgbF(0.93f, 0.94f, 0.96f),
            QColor::fromRgbF(0.12f, 0.12f, 0.12f), QColor::fromRgbF(0.42f, 0.42f, 0.42f)};
}

// The system font here: Inter, else DejaVu Sans. Sizes are pixels (one point per pixel on a page).
QFont sheetFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Text whose line box has its bottom edge `bottomFromPageBottom` pixels above the page's bottom
// edge, as text is placed on a page whose y axis grows upwards.
void drawTextAbove(QPainter& painter, const QFont& font, const QColor& color, double x, double bottomFromPageBottom,
                   int pageHeight, const QString& text) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, pageHeight - bottomFromPageBottom - metrics.descent()), text);
}

QImage newCanvas(qint64 width, qint64 height) {
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return {};
    QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888_Premultiplied);
    return canvas;
}

bool hasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Decoded pixels of a file kept in flight, per call, when the sizes are not known ahead.
constexpr qint64 kDecodeBudgetBytes = qint64(512) << 20;

int windowForBytes(qint64 bytesPerItem) {
    const qint64 perItem = std::max<qint64>(bytesPerItem, 1);
    const qint64 window = kDecodeBudgetBytes / perItem;
    return static_cast<int>(std::clamp<qint64>(window, 1, KestParallel::defaultWindow()));
}

// Per-file work on the background pool, consumed in list order; a cancelled token ends the call
// with the cancelled error.
template <typename Work, typename Consume>
void mapFilesInOrder(int total, int window, const Work& work, const Consume& consume, const KestCancelToken& token) {
    if (KestParallel::orderedMap(KestParallel::Pool::background, total, window, work, consume, token) ==
        KestParallel::Status::cancelled)
        throw CreativeOutputsError::cancelled();
}

// MARK: - Renaming helpers

// The file-name parts as the platform splits them: the extension follows the last dot, unless
// that dot starts the name or ends it.
struct NameParts {
    QString base;
    QString extension;
};

NameParts splitName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1) return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

QString lastComponent(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : cleaned.left(slash);
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString gregorianDigits(const QDate& date) {
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}

// Whether names in `folder` are compared without letter case (FAT, exFAT, case-folding ext4
// folders): a file reached under its name with the case of its letters swapped is the same file.
bool folderIgnoresCase(const QString& folder, const QString& sampleName) {
    QString swapped = sampleName;
    for (QChar& character : swapped)
        character = character.isUpper() ? character.toLower() : character.toUpper();
    if (swapped == sampleName) return false;
    struct stat original {};
    struct stat other {};
    if (::lstat(QFile::encodeName(joined(folder, sampleName)).constData(), &original) != 0) return false;
    if (::lstat(QFile::encodeName(joined(folder, swapped)).constData(), &other) != 0) return false;
    return original.st_dev == other.st_dev && original.st_ino == other.st_ino;
}

bool pathExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;  // a dangling link is taken too
}

// Longest file name the file systems of Linux take, in bytes.
constexpr qsizetype kMaximumNameBytes = NAME_MAX;

// The hidden name of the first phase. The old name is shortened when the whole would be too
// long: the identifier alone already makes the name unique.
QString temporaryName(const QString& fileName) {
    const QString prefix = QString::fromLatin1(kRenameTemporaryPrefix) +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_');
    QString name = prefix + fileName;
    while (QFile::encodeName(name).size() > kMaximumNameBytes && name.size() > prefix.size()) {
        name.chop(1);
        if (name.size() > prefix.size() && name.back().isHighSurrogate()) name.chop(1);
    }
    return name;
}

CreativeOutputsService::MetadataInspector defaultInspector() {
    const auto metadata = std::make_shared<const ImageMetadataService>();
    return [metadata](const QString& path) { return metadata->inspect(path); };
}

struct TokenFacts {
    QString dateText;
    QString cameraText = QStringLiteral("Camera");
    QString widthText = QStringLiteral("0");
    QString heightText = QStringLiteral("0");
};

}  // namespace

// MARK: - Service

CreativeOutputsService::CreativeOutputsService() : inspector_(defaultInspector()) {}

CreativeOutputsService::CreativeOutputsService(MetadataInspector inspector)
    : inspector_(inspector ? std::move(inspector) : defaultInspector()) {}

QString CreativeOutputsService::sanitizeFilenameToken(const QString& text) {
    static const QString forbidden = QStringLiteral("/:\\*?\"<>|") + QChar(u'\0') + QStringLiteral("\n\r\t");
    QString result = text;
    for (QChar& character : result) {
        if (forbidden.contains(character)) character = QLatin1Char('-');
    }
    qsizetype start = 0;
    qsizetype end = result.size();
    const auto trimmed = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
    while (start < end && trimmed(result[start])) ++start;
    while (end > start && trimmed(result[end - 1])) --end;
    return result.mid(start, end - start);
}

QString CreativeOutputsService::shortenedCaption(const QString& fileName) {
    // Characters as a reader counts them: grapheme clusters, so no accent or emoji is cut apart.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, fileName);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) bounds.append(at);
    const qsizetype count = bounds.size();
    if (count <= kContactSheetMaxCaptionLength) return fileName;
    const qsizetype headEnd = bounds[12];                  // after 13 characters
    const qsizetype tailStart = bounds[count - 14 - 1];    // before the last 14
    return fileName.left(headEnd) + QStringLiteral("…") + fileName.mid(tailStart);
}

// MARK: Contact sheets

int CreativeOutputsService::buildContactSheetPages(const QStringList& urls, const ContactSheetOptions& options,
                                                   const PageSink& sink, const ProgressCallback& onProgress,
                                                   const KestCancelToken& token) const {
    if (urls.isEmpty()) throw CreativeOutputsError::noImages();
    // Text needs the GUI application's fonts; without them the captions could not be drawn.
    if (!hasGuiApplication())
        throw CreativeOutputsError::renderFailed(QStringLiteral("Could not allocate contact sheet canvas."));

    // Limited again here: the fields may have been assigned after construction.
    const int columns = std::clamp(options.columns, kContactSheetMinColumns, kContactSheetMaxColumns);
    const int rows = std::clamp(options.rowsPerPage, kContactSheetMinRows, kContactSheetMaxRows);
    const int pageWidth = std::clamp(options.pageWidth, kContactSheetMinPageWidth, kContactSheetMaxPageWidth);
    const int pageHeight = std::clamp(options.pageHeight, kContactSheetMinPageHeight, kContactSheetMaxPageHeight);
    const int margin = std::clamp(options.margin, kContactSheetMinMargin, kContactSheetMaxPageWidth);
    const int spacing = std::clamp(options.spacing, kContactSheetMinSpacing, kContactSheetMaxPageWidth);

    const int total = static_cast<int>(urls.size());
    const int perPage = columns * rows;
    const int pageCount = (total + perPage - 1) / perPage;
    const bool hasHeader = !options.headerTitle.trimmed().isEmpty();
    const int headerHeight = hasHeader ? kHeaderHeight : 0;
    const bool hasCaption = options.showFilenames || options.showDimensions;
    const int captionHeight = hasCaption ? kCaptionHeight : 0;
    const int cellWidth = std::max(kMinimumCellSide, (pageWidth - 2 * margin - (columns - 1) * spacing) / columns);
    const int cellHeight =
        std::max(kMinimumCellSide, (pageHeight - 2 * margin - headerHeight - (rows - 1) * spacing) / rows);
    const int wellHeight = std::max(kMinimumWellHeight, cellHeight - captionHeight);
    const int thumbnailSize =
        std::clamp(2 * std::max(cellWidth, cellHeight), kContactSheetMinThumbnail, kContactSheetMaxThumbnail);

    const SheetColors colors = sheetColors(options.darkBackground);
    const QFont headerFont = sheetFont(kHeaderFontSize, QFont::Bold);
    const QFont nameFont = sheetFont(kFileNameFontSize, QFont::DemiBold);
    const QFont dimensionsFont = sheetFont(kDimensionsFontSize, QFont::Normal);

    struct Cell {
        QImage thumbnail;  // already at its drawn size
        std::optional<ImageDocumentInfo> info;
    };
    const FolderBrowserService browser;
    // Each file is decoded at about the size it is drawn (from its header, within the 240 to 900
    // pixels of `thumbnailSize`'s range) and brought to exactly that size on the worker, so the page
    // only copies pixels. The drawn size is what a 2 × cell thumbnail scaled into the well would
    // give; decoding it directly lets the JPEG decoder shrink further and does a third of the work.
    const auto prepare = [&](int index) -> Cell {
        Cell cell;
        const QString& url = urls[index];
        const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(url);
        if (options.showDimensions) cell.info = info;
        if (!info) return cell;
        const double sourceWidth = std::max<qint64>(info->pixelWidth, 1);
        const double sourceHeight = std::max<qint64>(info->pixelHeight, 1);
        const double scale = std::min(double(cellWidth - kWellInset) / sourceWidth,
                                      double(wellHeight - kWellInset) / sourceHeight);
        const int width = std::max(1, static_cast<int>(std::lround(sourceWidth * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(sourceHeight * scale)));
        const int decodeSize = std::clamp(std::max(width, height), kContactSheetMinThumbnail, thumbnailSize);
        const QImage thumbnail = browser.loadOrientedCGImage(url, decodeSize);
        if (thumbnail.isNull()) return cell;
        // Qt's smooth scaling runs on this worker alone; the codec engine's resize would start a
        // libvips thread pool of its own for every cell, on top of one worker per core.
        cell.thumbnail = thumbnail.size() == QSize(width, height)
                             ? thumbnail
                             : thumbnail.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return cell;
    };

    QImage page;
    QPainter painter;
    const auto startPage = [&](int pageIndex) {
        page = newCanvas(pageWidth, pageHeight);
        if (page.isNull())
            throw CreativeOutputsError::renderFailed(QStringLiteral("Could not allocate contact sheet canvas."));
        page.fill(colors.page);
        painter.begin(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (hasHeader) {
            const QString header = options.headerTitle + QStringLiteral("  ·  ") + QString::number(pageIndex + 1) +
                                   QStringLiteral(" / ") + QString::number(pageCount);
            drawTextAbove(painter, headerFont, colors.primaryText, margin, pageHeight - margin - 40, pageHeight,
                          header);
        }
    };
    const auto drawCell = [&](int index, const Cell& cell) {
        const int position = index % perPage;
        const int column = position % columns;
        const int row = position / columns;
        const int cellLeft = margin + column * (cellWidth + spacing);
        // Measured upwards from the page's bottom edge, as the layout is defined.
        const int cellBottom = (pageHeight - margin - headerHeight) - row * (cellHeight + spacing) - cellHeight;
        const double wellTop = pageHeight - (cellBottom + captionHeight) - wellHeight;

        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.well);
        painter.drawRoundedRect(QRectF(cellLeft, wellTop, cellWidth, wellHeight), kWellCornerRadius,
                                kWellCornerRadius);
        if (!cell.thumbnail.isNull()) {
            const double x = cellLeft + (cellWidth - cell.thumbnail.width()) / 2.0;
            const double y = wellTop + (wellHeight - cell.thumbnail.height()) / 2.0;
            painter.drawImage(QPointF(std::round(x), std::round(y)), cell.thumbnail);
        }
        if (options.showFilenames) {
            drawTextAbove(painter, nameFont, colors.primaryText, cellLeft + 4,
                          cellBottom + (options.showDimensions ? 20 : 12), pageHeight,
                          shortenedCaption(lastComponent(urls[index])));
        }
        if (options.showDimensions && cell.info) {
            const QString line = QStringLiteral("%1 × %2 · %3")
                                     .arg(cell.info->pixelWidth)
                                     .arg(cell.info->pixelHeight)
                                     .arg(cell.info->formattedFileSize());
            drawTextAbove(painter, dimensionsFont, colors.secondaryText, cellLeft + 4, cellBottom + 2, pageHeight,
                          line);
        }
    };

    // Thumbnails are at most 900 pixels and are dropped once drawn: the window bounds memory.
    const qint64 thumbnailBytes = qint64(cellWidth) * qint64(wellHeight) * 4 + qint64(thumbnailSize) * thumbnailSize * 4;
    try {
        mapFilesInOrder(total, windowForBytes(thumbnailBytes), prepare, [&](int index, Cell cell) {
            const int pageIndex = index / perPage;
            if (index % perPage == 0) startPage(pageIndex);
            drawCell(index, cell);
            if (onProgress) onProgress(index + 1, total);
            if (index % perPage == perPage - 1 || index == total - 1) {
                painter.end();
                const QImage finished = std::move(page);
                page = QImage();
                if (sink) sink(finished, pageIndex + 1, pageCount);
            }
        }, token);
    } catch (...) {
        if (painter.isActive()) painter.end();
        throw;
    }
    return pageCount;
}

QList<QImage> CreativeOutputsService::buildContactSheetPages(const QStringList& urls,
                                                             const ContactSheetOptions& options,
                                                             const ProgressCallback& onProgress) const {
    QList<QImage> pages;
    buildContactSheetPages(
        urls, options, [&pages](const QImage& page, int, int) { pages.append(page); }, onProgress);
    return pages;
}

// MARK: PDF

QByteArray CreativeOutputsService::buildMultiPagePDF(const QList<QImage>& images) const {
    if (images.isEmpty()) throw CreativeOutputsError::noImages();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        MultiPagePDFWriter writer(&buffer);
        for (const QImage& image : images) writer.addPage(image);
        writer.finish();
    }
    if (bytes.isEmpty()) throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
    return bytes;
}

QByteArray CreativeOutputsService::buildMultiPagePDF(const QStringList& urls, std::optional<int> maxEdge,
                                                     const ProgressCallback& onProgress,
                                                     const KestCancelToken& token) const {
    if (urls.isEmpty()) throw CreativeOutputsError::noImages();
    const std::optional<int> edge = maxEdge ? std::optional<int>(std::max(*maxEdge, 1)) : std::nullopt;
    const int total = static_cast<int>(urls.size());
    const FolderBrowserService browser;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MultiPagePDFWriter writer(&buffer);
    // Full-size decodes of camera files run to 100 MB each: only a few are kept in flight.
    const int window = edge ? windowForBytes(qint64(*edge) * qint64(*edge) * 4) : 2;
    mapFilesInOrder(
        total, window, [&](int index) { return browser.loadOrientedCGImage(urls[index], edge); },
        [&](int index, QImage image) {
            if (!image.isNull()) writer.addPage(image);
            if (onProgress) onProgress(index + 1, total);
        },
        token);
    if (writer.pageCount() == 0) throw CreativeOutputsError::noImages();
    writer.finish();
    buffer.close();
    if (bytes.isEmpty()) throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
    return bytes;
}

// MARK: Strips

namespace {

struct StripSize {
    qint64 width = 0;
    qint64 height = 0;
};

// The size an image of `width` × `height` takes in the strip: its own, or scaled so that its side
// across the strip is `uniform` (each side at least 1, halves rounded away from zero).
StripSize sizeInStrip(qint64 width, qint64 height, StripDirection direction, std::optional<int> uniform) {
    if (!uniform) return {width, height};
    const double side = *uniform;
    if (direction == StripDirection::vertical)
        return {std::max<qint64>(1, *uniform),
                std::max<qint64>(1, std::llround(side / double(std::max<qint64>(width, 1)) * double(height)))};
    return {std::max<qint64>(1, std::llround(side / double(std::max<qint64>(height, 1)) * double(width))),
            std::max<qint64>(1, *uniform)};
}

StripSize canvasSize(const std::vector<StripSize>& sizes, StripDirection direction, qint64 spacing, qint64 padding) {
    qint64 along = 0;
    qint64 across = 0;
    for (const StripSize& size : sizes) {
        along += direction == StripDirection::horizontal ? size.width : size.height;
        across = std::max(across, direction == StripDirection::horizontal ? size.height : size.width);
    }
    along += 2 * padding + (qint64(sizes.size()) - 1) * spacing;
    across += 2 * padding;
    return direction == StripDirection::horizontal ? StripSize{along, across} : StripSize{across, along};
}

void refuseOversized(const StripSize& canvas) {
    if (canvas.width > kStripMaximumSide || canvas.height > kStripMaximumSide) {
        throw CreativeOutputsError::renderFailed(
            QStringLiteral("Stitched canvas (%1×%2) exceeds 24,000px safety limit. Enable uniform size.")
                .arg(canvas.width)
                .arg(canvas.height));
    }
}

}  // namespace

QImage CreativeOutputsService::stitchImages(const QStringList& urls, const ImageStripOptions& options,
                                            const ProgressCallback& onProgress, const KestCancelToken& token) const {
    if (urls.isEmpty()) throw CreativeOutputsError::noImages();
    const StripDirection direction = options.direction;
    // Limited again here: the fields may have been assigned after construction.
    const qint64 spacing = std::clamp<qint64>(options.spacing, 0, kStripMaximumSide);
    const qint64 padding = std::clamp<qint64>(options.padding, 0, kStripMaximumSide);
    const std::optional<int> uniform =
        options.uniformCrossAxisSize && *options.uniformCrossAxisSize >= kStripMinimumUniformSize
            ? std::optional<int>(std::min<qint64>(*options.uniformCrossAxisSize, kStripMaximumSide + 1))
            : std::nullopt;
    const int total = static_cast<int>(urls.size());
    const FolderBrowserService browser;
    const KestImageCodecEngine engine;

    // The strip is sized from the headers and refused before any pixel is decoded.
    std::vector<std::optional<StripSize>> planned(static_cast<size_t>(total));
    mapFilesInOrder(
        total, KestParallel::defaultWindow() * 4,
        [&](int index) -> std::optional<StripSize> {
            const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(urls[index]);
            if (!info || info->pixelWidth < 1 || info->pixelHeight < 1) return std::nullopt;
            return sizeInStrip(info->pixelWidth, info->pixelHeight, direction, uniform);
        },
        [&](int index, std::optional<StripSize> size) { planned[static_cast<size_t>(index)] = size; }, token);
    std::vector<StripSize> plannedSizes;
    qint64 largestDecode = 1;
    for (const std::optional<StripSize>& size : planned) {
        if (!size) continue;
        plannedSizes.push_back(*size);
        largestDecode = std::max(largestDecode, size->width * size->height);
    }
    if (!plannedSizes.empty()) refuseOversized(canvasSize(plannedSizes, direction, spacing, padding));

    // With a common size each file is decoded straight at about its size in the strip (shrink on
    // load), then brought to exactly that size; without one it is decoded whole.
    std::vector<QImage> images;
    int window = 2;
    if (uniform) window = windowForBytes(largestDecode * 4);
    mapFilesInOrder(
        total, window,
        [&](int index) -> QImage {
            const std::optional<StripSize>& size = planned[static_cast<size_t>(index)];
            if (!size) return {};
            if (!uniform) return browser.loadOrientedCGImage(urls[index], std::nullopt);
            const int longest = static_cast<int>(std::min<qint64>(std::max(size->width, size->height), INT_MAX));
            const QImage decoded = browser.loadOrientedCGImage(urls[index], longest);
            if (decoded.isNull()) return {};
            return engine.resize(decoded, static_cast<int>(size->width), static_cast<int>(size->height));
        },
        [&](int index, QImage image) {
            if (!image.isNull()) images.push_back(std::move(image));
            if (onProgress) onProgress(index + 1, total);
        },
        token);
    if (images.empty()) throw CreativeOutputsError::noImages();

    // Laid out from the pixels actually decoded.
    std::vector<StripSize> sizes;
    sizes.reserve(images.size());
    for (const QImage& image : images) sizes.push_back({image.width(), image.height()});
    const StripSize canvasExtent = canvasSize(sizes, direction, spacing, padding);
    refuseOversized(canvasExtent);

    QImage canvas = newCanvas(canvasExtent.width, canvasExtent.height);
    if (canvas.isNull())
        throw CreativeOutputsError::renderFailed(QStringLiteral("Could not allocate stitched image canvas."));
    canvas.fill(options.darkBackground ? QColor::fromRgbF(0.08f, 0.09f, 0.11f) : QColor(Qt::white));
    QPainter painter;
    if (!painter.begin(&canvas)) throw CreativeOutputsError::renderFailed(QStringLiteral("Failed to finalize stitched image."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qint64 width = canvasExtent.width;
    const qint64 height = canvasExtent.height;
    qint64 along = padding;
    for (const QImage& image : images) {
        if (direction == StripDirection::horizontal) {
            // Centred across the strip, the halving truncating as on a canvas measured upwards.
            const qint64 bottom = (height - image.height()) / 2;
            painter.drawImage(QPoint(int(along), int(height - bottom - image.height())), image);
            along += image.width() + spacing;
        } else {
            const qint64 left = (width - image.width()) / 2;
            painter.drawImage(QPoint(int(left), int(along)), image);
            along += image.height() + spacing;
        }
    }
    painter.end();
    if (canvas.isNull()) throw CreativeOutputsError::renderFailed(QStringLiteral("Failed to finalize stitched image."));
    return canvas;
}

// MARK: Renaming

QList<BatchRenamePlanItem> CreativeOutputsService::previewRenames(const QStringList& urls,
                                                                  const BatchRenameRule& rule) const {
    const QString pattern = rule.pattern.trimmed().isEmpty() ? QStringLiteral("{name}") : rule.pattern;
    const bool needsMetadata = pattern.contains(QLatin1String("{date}")) || pattern.contains(QLatin1String("{camera}"));
    const bool needsInfo = pattern.contains(QLatin1String("{width}")) || pattern.contains(QLatin1String("{height}"));
    const int total = static_cast<int>(urls.size());

    // The file facts the tokens need, read on every core.
    std::vector<TokenFacts> facts(static_cast<size_t>(total));
    if (needsMetadata || needsInfo) {
        const FolderBrowserService browser;
        KestParallel::orderedMap(
            KestParallel::Pool::background, total, KestParallel::defaultWindow() * 4,
            [&](int index) {
                TokenFacts fact;
                const QString& url = urls[index];
                if (needsMetadata) {
                    const ExifMetadataReport report = inspector_(url);
                    if (report.captureDate && report.captureDate->size() >= 10) {
                        fact.dateText = report.captureDate->left(10).remove(QLatin1Char(':'));
                    } else {
                        const QFileInfo file(url);
                        const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
                        fact.dateText = gregorianDigits(modified.isValid() ? modified.toLocalTime().date()
                                                                           : QDate::currentDate());
                    }
                    if (report.cameraModel && !report.cameraModel->isEmpty())
                        fact.cameraText = sanitizeFilenameToken(*report.cameraModel);
                }
                if (needsInfo) {
                    if (const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(url)) {
                        fact.widthText = QString::number(info->pixelWidth);
                        fact.heightText = QString::number(info->pixelHeight);
                    }
                }
                return fact;
            },
            [&](int index, TokenFacts fact) { facts[static_cast<size_t>(index)] = std::move(fact); });
    }

    QList<BatchRenamePlanItem> items;
    items.reserve(urls.size());
    for (int index = 0; index < total; ++index) {
        const QString& url = urls[index];
        const QString fileName = lastComponent(url);
        NameParts parts = splitName(fileName);
        QString base = parts.base;
        if (!rule.findText.isEmpty()) base.replace(rule.findText, rule.replaceText, Qt::CaseSensitive);

        const TokenFacts& fact = facts[static_cast<size_t>(index)];
        const qint64 number = qint64(index) + rule.startIndex;
        QString name = pattern;
        name.replace(QLatin1String("{name}"), base);
        name.replace(QLatin1String("{index:04}"), QString::asprintf("%04lld", static_cast<long long>(number)));
        name.replace(QLatin1String("{index:03}"), QString::asprintf("%03lld", static_cast<long long>(number)));
        name.replace(QLatin1String("{index:02}"), QString::asprintf("%02lld", static_cast<long long>(number)));
        name.replace(QLatin1String("{index}"), QString::number(number));
        name.replace(QLatin1String("{date}"), fact.dateText);
        name.replace(QLatin1String("{camera}"), fact.cameraText);
        name.replace(QLatin1String("{width}"), fact.widthText);
        name.replace(QLatin1String("{height}"), fact.heightText);
        name = sanitizeFilenameToken(name);
        // The fallback is sanitised too: a replacement may have put "/" or ".." into the base name.
        if (name.isEmpty()) name = sanitizeFilenameToken(base);
        // Nothing usable at all: the file keeps its name.
        if (name.isEmpty()) name = parts.base;

        switch (rule.caseTransform) {
        case RenameCaseTransform::keep: break;
        case RenameCaseTransform::lowercase: name = name.toLower(); break;
        case RenameCaseTransform::uppercase: name = name.toUpper(); break;
        }
        const QString proposed = parts.extension.isEmpty() ? name : name + QLatin1Char('.') + parts.extension;
        const QString source = FolderBrowserService::standardizedPath(url);
        items.append(BatchRenamePlanItem{QUuid::createUuid(), url, proposed, joined(folderOf(source), proposed), false});
    }

    // Conflict keys: the exact path where the file system tells letter case apart (as Linux file
    // systems do), the lower-cased path where it does not.
    QHash<QString, bool> ignoresCase;
    const auto key = [&ignoresCase](const QString& path, const QString& sampleName) {
        const QString standardized = FolderBrowserService::standardizedPath(path);
        const QString folder = folderOf(standardized);
        auto found = ignoresCase.find(folder);
        if (found == ignoresCase.end()) found = ignoresCase.insert(folder, folderIgnoresCase(folder, sampleName));
        return found.value() ? standardized.toLower() : standardized;
    };
    QHash<QString, int> destinationCounts;
    QSet<QString> sourceKeys;
    QStringList sourceKeyList;
    QStringList destinationKeyList;
    for (const BatchRenamePlanItem& item : std::as_const(items)) {
        const QString sampleName = lastComponent(item.sourceURL);
        sourceKeyList.append(key(item.sourceURL, sampleName));
        destinationKeyList.append(key(item.destinationURL, sampleName));
        sourceKeys.insert(sourceKeyList.back());
        ++destinationCounts[destinationKeyList.back()];
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& destinationKey = destinationKeyList[i];
        if (destinationCounts.value(destinationKey) > 1) {
            items[i].hasConflict = true;
        } else if (destinationKey != sourceKeyList[i] && !sourceKeys.contains(destinationKey) &&
                   pathExists(items[i].destinationURL)) {
            items[i].hasConflict = true;
        }
    }
    return items;
}

BatchRenameOutcome CreativeOutputsService::executeRenames(const QList<BatchRenamePlanItem>& items) const {
    struct Move {
        QString source;
        QString temporary;
        QString destination;
        enum class At { atSource, atTemporary, atDestination } at = At::atSource;
    };
    std::vector<Move> moves;
    for (const BatchRenamePlanItem& item : items) {
        const QString source = FolderBrowserService::standardizedPath(item.sourceURL);
        const QString destination = FolderBrowserService::standardizedPath(item.destinationURL);
        if (item.hasConflict || source == destination) continue;
        moves.push_back({source, joined(folderOf(source), temporaryName(lastComponent(source))), destination});
    }
    const int itemCount = static_cast<int>(items.size());
    if (moves.empty()) return {0, itemCount, {}};

    // Takes back every move made, newest first, and throws `failure` with whatever stays moved.
    const auto rollBack = [&moves](FileMoveError failure) {
        for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
            if (move->at != Move::At::atDestination) continue;
            try {
                NoReplaceMove::move(move->destination, move->temporary);
                move->at = Move::At::atTemporary;
            } catch (const FileMoveError&) {
            }
        }
        for (Move& move : moves) {
            if (move.at != Move::At::atTemporary) continue;
            try {
                NoReplaceMove::move(move.temporary, move.source);
                move.at = Move::At::atSource;
            } catch (const FileMoveError&) {
            }
        }
        for (const Move& move : moves) {
            if (move.at == Move::At::atTemporary) failure.remainingMoves.append({move.source, move.temporary});
            if (move.at == Move::At::atDestination) failure.remainingMoves.append({move.source, move.destination});
        }
        throw failure;
    };

    for (Move& move : moves) {
        try {
            NoReplaceMove::move(move.source, move.temporary);
            move.at = Move::At::atTemporary;
        } catch (const FileMoveError& error) {
            // Reported under the names the caller knows, not the hidden one.
            rollBack(FileMoveError(move.source, move.destination, error.errorNumber()));
        }
    }
    BatchRenameOutcome outcome;
    for (Move& move : moves) {
        try {
            NoReplaceMove::move(move.temporary, move.destination);
            move.at = Move::At::atDestination;
        } catch (const FileMoveError& error) {
            // Reported under the names the caller knows, not the hidden one.
            rollBack(FileMoveError(move.source, move.destination, error.errorNumber()));
        }
        outcome.undoPairs.append({move.source, move.destination});
    }
    outcome.renamedCount = static_cast<int>(outcome.undoPairs.size());
    outcome.skippedCount = itemCount - static_cast<int>(moves.size());
    return outcome;
}

int CreativeOutputsService::undoRenames(const QList<RenameUndoPair>& pairs) const {
    QList<BatchRenamePlanItem> items;
    items.reserve(pairs.size());
    for (const RenameUndoPair& pair : pairs)
        items.append(BatchRenamePlanItem{QUuid::createUuid(), pair.to, lastComponent(pair.from), pair.from, false});
    return executeRenames(items).renamedCount;
}
