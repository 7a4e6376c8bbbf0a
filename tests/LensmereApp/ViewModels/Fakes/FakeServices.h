/*
 * Stands in for the services the view model calls, so that a test can steer them and read back
 * what was asked. Switches and hooks are set before an action, and the recorded lists are compared
 * after it. Image loading still reads real files through the real services, while most rendering
 * steps just log a line and paint a marker, which makes the order of the chain testable without
 * judging pixels. The desktop fakes keep what they are given and touch nothing outside the
 * process.
 */
#pragma once
// Fakes of the editor's seams: a loader over the real folder browser that counts decodes and can
// run a hook before each, a renderer that logs the chain's steps and tags each step's output, and
// recording desktop services.
#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include <QColor>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <stdexcept>

class CountingImageLoading final : public ImageLoading {
public:
    bool isSupportedImage(const QString& path) const override { return real_.isSupportedImage(path); }
    FolderBrowserService::SiblingImages siblingImages(const QString& path, bool sub) const override {
        return real_.siblingImages(path, sub);
    }
    QStringList sortImages(const QStringList& images, FolderSortOrder order,
                           const QHash<QString, int>& ratings) const override {
        return real_.sortImages(images, order, ratings);
    }
    std::optional<ImageDocumentInfo> readDocumentInfo(const QString& path) const override {
        return real_.readDocumentInfo(path);
    }
    ExifMetadataReport inspect(const QString& path) const override { return real_.inspect(path); }
    QImage loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const override {
        // The hook runs before the entry is logged and the file is read, so a hook that opens
        // another folder acts while this decode is still under way.
        if (beforeDecode) beforeDecode(path, maxPixelSize);
        // The entry is the bare file name with the size limit: photos/a.jpg at 720 gives
        // "a.jpg:720", without a limit "a.jpg:full". It is written before the decode, so a file
        // that cannot be decoded counts too.
        decodes.append(QFileInfo(path).fileName() + ":" + (maxPixelSize ? QString::number(*maxPixelSize) : "full"));
        return real_.loadOrientedImage(path, maxPixelSize);
    }
    // Compares the ends of the entries: ":720" counts that size for any file. The colon matters,
    // since "20" would match both 720 and 220.
    int decodeCount(const QString& suffix) const {
        return int(std::count_if(decodes.begin(), decodes.end(), [&](const QString& d) { return d.endsWith(suffix); }));
    }

    mutable QStringList decodes;
    std::function<void(const QString&, std::optional<int>)> beforeDecode;

private:
    ServiceImageLoading real_;
};

// Every step logs its name and returns a copy of its input with one more marker pixel in row 0
// (column = step number), so a test can read which steps an image passed through.
class LoggingPreviewRendering final : public PreviewRendering {
public:
    // The values double as pixel columns, so they must stay distinct; an image needs a width of at
    // least 7 to carry all six markers.
    enum Step {
        compositeStep = 1,
        renderStep = 2,
        watermarkStep = 3,
        frameStep = 4,
        annotationsStep = 5,
        overlayStep = 6
    };

    // False also for a null image or one too narrow to hold the marker, so a false answer on a
    // tiny image does not prove that the step was skipped.
    static bool passed(const QImage& image, Step step) {
        return !image.isNull() && image.width() > int(step) && QColor(image.pixel(int(step), 0)) == Qt::magenta;
    }

    QImage compositeWithBackground(const QImage& source, const QImage& mask,
                                   const BackgroundStudioSettings&) const override {
        log << QString("composite %1x%2 mask %3x%4")
                   .arg(source.width())
                   .arg(source.height())
                   .arg(mask.width())
                   .arg(mask.height());
        if (compositeThrows) throw std::runtime_error("composite failed");
        return mark(source, compositeStep);
    }
    QImage generateSubjectMask(const QImage& source, const BackgroundStudioSettings&) const override {
        log << "mask";
        if (maskThrows) throw std::runtime_error("no subject");
        QImage mask(source.size(), QImage::Format_RGBA8888_Premultiplied);
        mask.fill(Qt::white);
        return mask;
    }
    ImageRenderResult render(const QImage& source, const EditAdjustments& adjustments, bool includeCrop,
                             const KestCancelToken& token) const override {
        log << QString("render crop=%1").arg(includeCrop);
        lastPreviewAdjustments = adjustments;
        // Cancellation is tested before previewFails, so it wins when both apply. The log line and
        // the adjustments above are kept even for a cancelled render.
        if (token.isCancelled()) {
            ++cancelledRenders;
            return {QImage(), ImageRenderOutcome::cancelled};
        }
        if (previewFails) return {QImage(), ImageRenderOutcome::failed};
        return {mark(source, renderStep), ImageRenderOutcome::rendered};
    }
    ImageRenderResult renderWithOutcome(const QImage& source, const EditAdjustments&, bool includeCrop) const override {
        log << QString("renderWithOutcome crop=%1").arg(includeCrop);
        if (beforeStep) beforeStep(QStringLiteral("renderWithOutcome"));
        // Unlike render(), which returns a null image on failure, this hands back the source
        // without the render marker, so a caller that carries on still has a picture.
        if (renderFails) return {source, ImageRenderOutcome::failed};
        return {mark(source, renderStep), ImageRenderOutcome::rendered};
    }
    QImage renderClippingOverlay(const QImage& onto, quint8 shadow, quint8 highlight) const override {
        log << QString("overlay %1 %2").arg(shadow).arg(highlight);
        return mark(onto, overlayStep);
    }
    QImage applyWatermark(const WatermarkSettings&, const QImage& onto) const override {
        log << "watermark";
        return mark(onto, watermarkStep);
    }
    QImage applyBeautifyFrame(const BeautifySettings&, const QImage& onto) const override {
        log << "frame";
        return mark(onto, frameStep);
    }
    QImage renderAnnotations(const QList<AnnotationItem>& items, const QImage& onto,
                             const std::optional<QUuid>& selectedID) const override {
        QStringList texts;
        for (const AnnotationItem& item : items)
            texts << item.text;
        log << QString("annotations [%1] selected=%2")
                   .arg(texts.join(','), selectedID ? selectedID->toString(QUuid::WithoutBraces).left(4) : "none");
        return mark(onto, annotationsStep);
    }
    ImageHistogram computeHistogram(const QImage& image, int bins) const override {
        // The flags print as 1 or 0 and tell which markers the measured image already carried, so
        // the log shows where in the chain the histogram was taken.
        log << QString("histogram %1 overlay=%2 annotations=%3")
                   .arg(bins)
                   .arg(passed(image, overlayStep))
                   .arg(passed(image, annotationsStep));
        return ImageHistogram::empty();
    }
    QImage resize(const QImage& image, int width, int height) const override {
        log << QString("resize %1x%2").arg(width).arg(height);
        if (beforeStep) beforeStep(QStringLiteral("resize"));
        // Scales to exactly these dimensions without keeping the aspect ratio; marker pixels may
        // move or disappear, so passed() is not reliable afterwards.
        return image.scaled(width, height);
    }
    QImage trimTransparentBorders(const QImage& image, int marginPixels) const override {
        log << QString("trim %1").arg(marginPixels);
        if (beforeStep) beforeStep(QStringLiteral("trim"));
        return VisionAIService().trimTransparentBorders(image, marginPixels);
    }

    mutable QStringList log;
    bool compositeThrows = false;
    bool maskThrows = false;
    bool renderFails = false;   // the full-size road
    bool previewFails = false;  // the preview's render
    mutable EditAdjustments lastPreviewAdjustments;
    mutable int cancelledRenders = 0;                // preview renders that found their token cancelled
    std::function<void(const QString&)> beforeStep;  // the full-size render, the resize and the trim

private:
    static QImage mark(const QImage& input, Step step) {
        // Marks a copy, so the caller's image keeps just the markers of earlier steps. Null or too
        // narrow images come back unmarked.
        QImage copy = input.copy();
        if (copy.width() > int(step)) copy.setPixelColor(int(step), 0, Qt::magenta);
        return copy;
    }
};

class RecordingTrash final : public TrashService {
public:
    Outcome moveToTrash(const QString& path) override {
        requests << path;
        // The request is already recorded here, so refused ones count too. On success the file
        // still stays on disk: photos/b.jpg is merely reported as /trash/files/b.jpg.
        if (!failure.isEmpty()) return Outcome{false, {}, failure};
        return Outcome{true, "/trash/files/" + QFileInfo(path).fileName(), {}};
    }
    QStringList requests;
    QString failure;
};

class RecordingPanels final : public FilePanels {
public:
    // Keeps the completion instead of calling it, so the test decides when the panel closes: with
    // paths, or with nullopt for a cancel. A second request replaces the first.
    void chooseFilesOrFolders(std::function<void(std::optional<QStringList>)> completion) override {
        pending = std::move(completion);
    }
    std::function<void(std::optional<QStringList>)> pending;
};

class RecordingReveal final : public FileManagerReveal {
public:
    // One call adds one list, so two files revealed together are one entry of two paths.
    void reveal(const QStringList& paths) override { revealed << paths; }
    QList<QStringList> revealed;
};

class MemoryClipboard final : public ClipboardService {
public:
    void setImage(const QImage& image) override { image_ = image; }
    void setText(const QString& text) override { text_ = text; }
    QImage image() const override { return image_; }
    QString text() const override { return text_; }

private:
    QImage image_;
    QString text_;
};

class RecordingWorkspace final : public WorkspaceOpener {
public:
    bool open(const QUrl& url) override {
        opened << url;
        return accepts;
    }
    QList<QUrl> opened;
    bool accepts = true;
};
