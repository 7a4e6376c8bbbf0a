#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"

#include "KestImageCore/Core/KestVipsBridge.h"

#include "LensmereCore/Services/Creative/CreativeOutputsError.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace {

CreativeOutputsError pageFailed(int pageNumber) {
    return CreativeOutputsError::renderFailed(QStringLiteral("Could not build PDF page %1.").arg(pageNumber));
}

}  // namespace

MultiPagePDFWriter::MultiPagePDFWriter(QIODevice* device) : device_(device) {}

MultiPagePDFWriter::~MultiPagePDFWriter() {
    if (painter_.isActive()) painter_.end();
}

void MultiPagePDFWriter::addPage(const QImage& image) {
    const int pageNumber = pages_ + 1;
    if (image.isNull() || !device_) throw pageFailed(pageNumber);
    // 72 dots per inch: one pixel is one point, so the page is as large as the image.
    const QPageSize size(QSizeF(image.width(), image.height()), QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF());
    if (!writer_) {
        writer_ = std::make_unique<QPdfWriter>(device_);
        writer_->setResolution(72);
        writer_->setCreator(QStringLiteral("Lensmere"));
        if (!writer_->setPageLayout(layout) || !painter_.begin(writer_.get())) throw pageFailed(pageNumber);
    } else {
        if (!writer_->setPageLayout(layout) || !writer_->newPage()) throw pageFailed(pageNumber);
    }
    // An opaque page goes in without an alpha channel, so the PDF holds no soft mask for it.
    const QImage pixels = KestVipsBridge::isOpaque(image) ? image.convertToFormat(QImage::Format_RGB32) : image;
    painter_.drawImage(QRectF(0, 0, image.width(), image.height()), pixels);
    ++pages_;
}

void MultiPagePDFWriter::finish() {
    if (painter_.isActive()) painter_.end();
}
