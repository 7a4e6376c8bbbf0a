#include "LensmereCore/Services/GrabCutSubjectDetector.h"

#include "LensmereCore/Services/DrawingSupport.h"
#include "LensmereCore/Services/HaarFaceRectangleDetector.h"
#include "LensmereCore/Services/VisionAIError.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Segmentation runs on a copy this large at most: GrabCut's cost grows with the pixel count, and a
// mask this coarse is refined by the enlargement's interpolation and the caller's feathering.
constexpr int kWorkingSide = 320;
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

struct Working {
    cv::Mat bgr;
    QSize size;
};

Working workingCopy(const QImage& source) {
    QImage image = DrawingSupport::canvasFormat(source);
    if (image.isNull()) return {};
    if (std::max(image.width(), image.height()) > kWorkingSide)
        image = image.scaled(kWorkingSide, kWorkingSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = DrawingSupport::canvasFormat(image);
    const cv::Mat rgba(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    Working working;
    cv::cvtColor(rgba, working.bgr, cv::COLOR_RGBA2BGR);
    working.size = image.size();
    return working;
}

// The GrabCut labels after segmentation as a mask of 0 and 255; none when it keeps too little.
cv::Mat segmented(const cv::Mat& bgr, cv::Mat& labels) {
    cv::Mat background, foreground;
    cv::grabCut(bgr, labels, cv::Rect(), background, foreground, kGrabCutIterations, cv::GC_INIT_WITH_MASK);
    cv::Mat kept = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
    if (cv::countNonZero(kept) < kLeastSubjectFraction * double(kept.total())) throw VisionAIError::noForegroundSubject();
    return kept;
}

QImage maskImage(const cv::Mat& mask8) {
    QImage image(mask8.cols, mask8.rows, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) throw VisionAIError::maskGenerationFailed();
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

GrabCutSubjectDetector::GrabCutSubjectDetector(std::shared_ptr<const FaceRectangleDetector> faces)
    : faces_(faces ? std::move(faces) : std::make_shared<HaarFaceRectangleDetector>()) {}

QImage GrabCutSubjectDetector::foregroundInstanceMask(const QImage& source) const {
    try {
        const Working working = workingCopy(source);
        if (working.bgr.empty() || working.bgr.cols < 2 || working.bgr.rows < 2)
            throw VisionAIError::noForegroundSubject();
        cv::Mat saliency;
        const cv::Ptr<cv::saliency::StaticSaliencyFineGrained> model = cv::saliency::StaticSaliencyFineGrained::create();
        if (!model->computeSaliency(working.bgr, saliency) || saliency.empty()) throw VisionAIError::noForegroundSubject();
        saliency.convertTo(saliency, CV_32F);
        cv::patchNaNs(saliency, 0);
        double low = 0, high = 0;
        cv::minMaxLoc(saliency, &low, &high);
        const double range = high - low;
        if (!std::isfinite(range) || range <= kFlatSaliency * std::max(std::abs(high), 1.0))
            throw VisionAIError::noForegroundSubject();
        cv::Mat map8;
        saliency.convertTo(map8, CV_8U, 255.0 / range, -low * 255.0 / range);
        cv::GaussianBlur(map8, map8, cv::Size(5, 5), 0);
        cv::Mat salient;
        cv::threshold(map8, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const double fraction = cv::countNonZero(salient) / double(salient.total());
        if (fraction < kLeastSalientFraction || fraction > kMostSalientFraction)
            throw VisionAIError::noForegroundSubject();

        cv::Mat labels(salient.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
        labels.setTo(cv::GC_PR_FGD, salient);
        // The outermost ring of pixels that does not stand out is certainly background.
        cv::Mat ring(salient.size(), CV_8U, cv::Scalar(0));
        cv::rectangle(ring, cv::Rect(0, 0, ring.cols, ring.rows), cv::Scalar(255), 1);
        labels.setTo(cv::GC_BGD, ring & ~salient);
        const cv::Mat kept = segmented(working.bgr, labels);

        cv::Mat full;
        cv::resize(kept, full, cv::Size(source.width(), source.height()), 0, 0, cv::INTER_LINEAR);
        return maskImage(full);
    } catch (const cv::Exception&) {
        throw VisionAIError::noForegroundSubject();
    }
}

QImage GrabCutSubjectDetector::personMask(const QImage& source) const {
    const QList<QRectF> faces = faces_->detectFaces(source);
    if (faces.isEmpty()) throw VisionAIError::noForegroundSubject();
    try {
        const Working working = workingCopy(source);
        if (working.bgr.empty() || working.bgr.cols < 2 || working.bgr.rows < 2)
            throw VisionAIError::noForegroundSubject();
        const int w = working.bgr.cols;
        const int h = working.bgr.rows;
        const cv::Rect image(0, 0, w, h);
        cv::Mat labels(h, w, CV_8U, cv::Scalar(cv::GC_BGD));
        for (const QRectF& face : faces) {
            const double fx = face.x() * w, fy = face.y() * h, fw = face.width() * w, fh = face.height() * h;
            if (!std::isfinite(fx + fy + fw + fh)) continue;
            const cv::Rect body(int(fx - kBodySideFaces * fw), int(fy - kBodyAboveFaces * fh),
                                int(fw * (1 + 2 * kBodySideFaces)), h);
            labels(body & image).setTo(cv::GC_PR_FGD);
        }
        for (const QRectF& face : faces) {
            const double fx = face.x() * w, fy = face.y() * h, fw = face.width() * w, fh = face.height() * h;
            if (!std::isfinite(fx + fy + fw + fh)) continue;
            const cv::Rect core(int(fx + kFaceCore * fw), int(fy + kFaceCore * fh), int(fw * (1 - 2 * kFaceCore)),
                                int(fh * (1 - 2 * kFaceCore)));
            labels(core & image).setTo(cv::GC_FGD);
        }
        if (cv::countNonZero(labels == cv::GC_BGD) == 0 || cv::countNonZero(labels != cv::GC_BGD) == 0)
            throw VisionAIError::noForegroundSubject();
        return maskImage(segmented(working.bgr, labels));
    } catch (const cv::Exception&) {
        throw VisionAIError::noForegroundSubject();
    }
}
