#include "KestImageCore/Engines/KestSubjectMask.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace {

// GrabCut's cost grows with the pixel count; a mask this coarse is refined by the enlargement's
// interpolation and the caller's feathering.
constexpr int kGrabCutIterations = 4;
// A salient region must cover between 0.2 % and 90 % of the image to be a subject; a segmentation
// keeping less than 0.1 % found nothing.
constexpr double kLeastSalientFraction = 0.002;
constexpr double kMostSalientFraction = 0.9;
constexpr double kLeastSubjectFraction = 0.001;
// A saliency map flatter than this (of its 0…1 range) has nothing standing out.
constexpr double kFlatSaliency = 1e-3;
// A person around a face: 1.2 face widths to each side, from half a face height above the face
// down to the bottom of the image; the inner 60 % of the face is certainly the person.
constexpr double kBodySideFaces = 1.2;
constexpr double kBodyAboveFaces = 0.5;
constexpr double kFaceCore = 0.2;

cv::Mat workingCopy(const QImage& source) {
    if (source.isNull()) return {};
    QImage image = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return {};
    if (std::max(image.width(), image.height()) > KestSubjectMask::kWorkingSide)
        image = image
                    .scaled(KestSubjectMask::kWorkingSide, KestSubjectMask::kWorkingSide, Qt::KeepAspectRatio,
                            Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || image.width() < 2 || image.height() < 2) return {};
    const cv::Mat rgba(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

// The GrabCut labels after segmentation as a mask of 0 and 255; throws when it keeps too little.
cv::Mat segmented(const cv::Mat& bgr, cv::Mat& labels) {
    cv::Mat background, foreground;
    cv::grabCut(bgr, labels, cv::Rect(), background, foreground, kGrabCutIterations, cv::GC_INIT_WITH_MASK);
    cv::Mat kept = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
    if (cv::countNonZero(kept) < kLeastSubjectFraction * double(kept.total()))
        throw KestImageCoreError::noForegroundSubject();
    return kept;
}

QImage maskImage(const cv::Mat& mask8) {
    QImage image(mask8.cols, mask8.rows, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) throw KestImageCoreError::maskGenerationFailed();
    for (int y = 0; y < mask8.rows; ++y) {
        const uchar* src = mask8.ptr<uchar>(y);
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < mask8.cols; ++x, dst += 4) {
            dst[0] = dst[1] = dst[2] = src[x];
            dst[3] = 255;
        }
    }
    return image;
}

}  // namespace

QImage KestSubjectMask::salientSubject(const QImage& source) {
    try {
        const cv::Mat bgr = workingCopy(source);
        if (bgr.empty()) throw KestImageCoreError::noForegroundSubject();
        cv::Mat saliency;
        const cv::Ptr<cv::saliency::StaticSaliencyFineGrained> model =
            cv::saliency::StaticSaliencyFineGrained::create();
        if (!model->computeSaliency(bgr, saliency) || saliency.empty()) throw KestImageCoreError::noForegroundSubject();
        saliency.convertTo(saliency, CV_32F);
        cv::patchNaNs(saliency, 0);
        double low = 0, high = 0;
        cv::minMaxLoc(saliency, &low, &high);
        const double range = high - low;
        if (!std::isfinite(range) || range <= kFlatSaliency * std::max(std::abs(high), 1.0))
            throw KestImageCoreError::noForegroundSubject();
        cv::Mat map8;
        saliency.convertTo(map8, CV_8U, 255.0 / range, -low * 255.0 / range);
        cv::GaussianBlur(map8, map8, cv::Size(5, 5), 0);
        cv::Mat salient;
        cv::threshold(map8, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const double fraction = cv::countNonZero(salient) / double(salient.total());
        if (fraction < kLeastSalientFraction || fraction > kMostSalientFraction)
            throw KestImageCoreError::noForegroundSubject();

        cv::Mat labels(salient.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
        labels.setTo(cv::GC_PR_FGD, salient);
        // The outermost ring of pixels that does not stand out is certainly background.
        cv::Mat ring(salient.size(), CV_8U, cv::Scalar(0));
        cv::rectangle(ring, cv::Rect(0, 0, ring.cols, ring.rows), cv::Scalar(255), 1);
        labels.setTo(cv::GC_BGD, ring & ~salient);
        const cv::Mat kept = segmented(bgr, labels);

        cv::Mat full;
        cv::resize(kept, full, cv::Size(source.width(), source.height()), 0, 0, cv::INTER_LINEAR);
        return maskImage(full);
    } catch (const cv::Exception&) {
        throw KestImageCoreError::noForegroundSubject();
    } catch (const std::bad_alloc&) {
        throw KestImageCoreError::maskGenerationFailed();
    }
}

QImage KestSubjectMask::personAroundFaces(const QImage& source, const QList<QRectF>& faces) {
    if (faces.isEmpty()) throw KestImageCoreError::noForegroundSubject();
    try {
        const cv::Mat bgr = workingCopy(source);
        if (bgr.empty()) throw KestImageCoreError::noForegroundSubject();
        const int w = bgr.cols;
        const int h = bgr.rows;
        const cv::Rect image(0, 0, w, h);
        // A face box scaled to the working copy; none when it is not finite or absurdly far out.
        const auto scaled = [&](const QRectF& face, double left, double top, double width,
                                double height) -> std::optional<cv::Rect> {
            const double fx = face.x() * w, fy = face.y() * h, fw = face.width() * w, fh = face.height() * h;
            const double x = fx + left * fw, y = fy + top * fh, rw = width * fw, rh = height < 0 ? h : height * fh;
            if (!std::isfinite(x + y + rw + rh) || std::max({std::abs(x), std::abs(y), rw, rh}) > 1e6)
                return std::nullopt;
            return cv::Rect(int(x), int(y), int(rw), int(rh)) & image;
        };
        cv::Mat labels(h, w, CV_8U, cv::Scalar(cv::GC_BGD));
        for (const QRectF& face : faces) {
            if (const auto body = scaled(face, -kBodySideFaces, -kBodyAboveFaces, 1 + 2 * kBodySideFaces, -1))
                labels(*body).setTo(cv::GC_PR_FGD);
        }
        for (const QRectF& face : faces) {
            if (const auto core = scaled(face, kFaceCore, kFaceCore, 1 - 2 * kFaceCore, 1 - 2 * kFaceCore))
                labels(*core).setTo(cv::GC_FGD);
        }
        if (cv::countNonZero(labels == cv::GC_BGD) == 0 || cv::countNonZero(labels != cv::GC_BGD) == 0)
            throw KestImageCoreError::noForegroundSubject();
        return maskImage(segmented(bgr, labels));
    } catch (const cv::Exception&) {
        throw KestImageCoreError::noForegroundSubject();
    } catch (const std::bad_alloc&) {
        throw KestImageCoreError::maskGenerationFailed();
    }
}
