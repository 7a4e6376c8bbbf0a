#include "LensmereCore/Services/Creative/ContactSheetBuilder.h"

#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeSupport.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace CreativeSupport;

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

bool hasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

namespace ContactSheetBuilder {

QString shortenedCaption(const QString& fileName) {
    // Characters as a reader counts them: grapheme clusters, so no accent or emoji is cut apart.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, fileName);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    const qsizetype count = bounds.size();
    if (count <= kContactSheetMaxCaptionLength) return fileName;
    const qsizetype headEnd = bounds[12];                // after 13 characters
    const qsizetype tailStart = bounds[count - 14 - 1];  // before the last 14
    return fileName.left(headEnd) + QStringLiteral("…") + fileName.mid(tailStart);
}

int build(const QStringList& urls, const ContactSheetOptions& options, const PageSink& sink,
          const CreativeProgressCallback& onProgress, const KestCancelToken& token) {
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
        const double scale =
            std::min(double(cellWidth - kWellInset) / sourceWidth, double(wellHeight - kWellInset) / sourceHeight);
        const int width = std::max(1, static_cast<int>(std::lround(sourceWidth * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(sourceHeight * scale)));
        const int decodeSize = std::clamp(std::max(width, height), kContactSheetMinThumbnail, thumbnailSize);
        const QImage thumbnail = browser.loadOrientedImage(url, decodeSize);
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
        painter.drawRoundedRect(QRectF(cellLeft, wellTop, cellWidth, wellHeight), kWellCornerRadius, kWellCornerRadius);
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
    const qint64 thumbnailBytes =
        qint64(cellWidth) * qint64(wellHeight) * 4 + qint64(thumbnailSize) * thumbnailSize * 4;
    try {
        mapFilesInOrder(
            total, windowForBytes(thumbnailBytes), prepare,
            [&](int index, Cell cell) {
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
            },
            token);
    } catch (...) {
        if (painter.isActive()) painter.end();
        throw;
    }
    return pageCount;
}

QList<QImage> build(const QStringList& urls, const ContactSheetOptions& options,
                    const CreativeProgressCallback& onProgress, const KestCancelToken& token) {
    QList<QImage> pages;
    build(
        urls, options, [&pages](const QImage& page, int, int) { pages.append(page); }, onProgress, token);
    return pages;
}

}  // namespace ContactSheetBuilder
