#pragma once
// A PDF document written page by page onto a device: each page is as large in points as its image
// is in pixels, and each page's pixels go to the device as soon as the page is added, so a long
// document never sits whole in memory.
//
// Ownership: the writer borrows the device, which must stay open until `finish` returns.
// Threading: one writer belongs to one thread. Failure: `addPage` throws
// `CreativeOutputsError::renderFailed` with "Could not build PDF page <n>." (n from 1).
// Application object: none needed (only images are drawn, no text).
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <memory>

class QPdfWriter;

class MultiPagePDFWriter final {
public:
    explicit MultiPagePDFWriter(QIODevice* device);
    ~MultiPagePDFWriter();
    MultiPagePDFWriter(const MultiPagePDFWriter&) = delete;
    MultiPagePDFWriter& operator=(const MultiPagePDFWriter&) = delete;

    void addPage(const QImage& image);
    // Ends the document; the device then holds the whole PDF. Nothing is written without a page.
    void finish();
    int pageCount() const { return pages_; }

private:
    QIODevice* device_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    int pages_ = 0;
};
