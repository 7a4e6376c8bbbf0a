#include "KestImageCore/Engines/KestFaceCascade.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

namespace {

// Faces are looked for on a copy no longer than this: the cascade's cost grows with the pixel
// count, and a face too small to find at this size is too small to seed a person.
constexpr int kDetectionMaxSide = 1024;
// The smallest face the cascade looks for on that copy.
constexpr int kMinimumFaceSide = 20;

}  // namespace

struct KestFaceCascade::Classifier {
    cv::CascadeClassifier cascade;
};

KestFaceCascade::KestFaceCascade(QString cascadePath) : cascadePath_(std::move(cascadePath)) {}

KestFaceCascade::~KestFaceCascade() = default;

QString KestFaceCascade::findDefaultCascade() {
    static const QStringList folders{
        QStringLiteral("/usr/share/opencv4/haarcascades"),
        QStringLiteral("/usr/local/share/opencv4/haarcascades"),
        QStringLiteral("/usr/share/opencv/haarcascades"),
        QStringLiteral("/usr/local/share/opencv/haarcascades"),
    };
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/haarcascade_frontalface_default.xml");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QList<QRectF> KestFaceCascade::detectFaces(const QImage& image) const {
    if (image.isNull() || image.width() < 1 || image.height() < 1) return {};
    try {
        // A grey, bounded copy; transparent pixels count as black, as on a cleared bitmap.
        QImage working = image;
        const int longest = std::max(image.width(), image.height());
        if (longest > kDetectionMaxSide) {
            working = image.scaled(std::max(1, image.width() * kDetectionMaxSide / longest),
                                   std::max(1, image.height() * kDetectionMaxSide / longest), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
        }
        working = working.convertToFormat(QImage::Format_Grayscale8);
        if (working.isNull()) return {};
        const cv::Mat grey(working.height(), working.width(), CV_8UC1, const_cast<uchar*>(working.constBits()),
                           size_t(working.bytesPerLine()));
        cv::Mat equalized;
        cv::equalizeHist(grey, equalized);

        std::vector<cv::Rect> found;
        {
            const std::lock_guard guard(lock_);
            if (!loadAttempted_) {
                loadAttempted_ = true;
                const QString path = cascadePath_.isEmpty() ? findDefaultCascade() : cascadePath_;
                // OpenCV reports unreadable files on standard error; here they only mean "no faces".
                cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
                auto loaded = std::make_unique<Classifier>();
                if (QFileInfo(path).isFile() && loaded->cascade.load(QFile::encodeName(path).toStdString()) &&
                    !loaded->cascade.empty())
                    classifier_ = std::move(loaded);
            }
            if (!classifier_) return {};
            classifier_->cascade.detectMultiScale(equalized, found, 1.1, 4, 0,
                                                  cv::Size(kMinimumFaceSide, kMinimumFaceSide));
        }

        const double width = working.width();
        const double height = working.height();
        QList<QRectF> boxes;
        boxes.reserve(qsizetype(found.size()));
        for (const cv::Rect& face : found)
            boxes.append(QRectF(face.x / width, face.y / height, face.width / width, face.height / height));
        return boxes;
    } catch (const cv::Exception&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}
