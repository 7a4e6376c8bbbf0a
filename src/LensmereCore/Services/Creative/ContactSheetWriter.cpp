#include "LensmereCore/Services/Creative/ContactSheetWriter.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Creative/ContactSheetBuilder.h"
#include "LensmereCore/Services/Creative/CreativeOutputFiles.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"
#include "LensmereCore/Services/Export/ImageExportService.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/stat.h>

namespace {

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool isPDF(const QString& path) { return QFileInfo(path).suffix().toLower() == QLatin1String("pdf"); }

// Page files are written under hidden temporary names and put in place together at the end, so a
// failure part-way leaves every existing file as it was. Pages are encoded on threads of their
// own while the next page is drawn, at most `kPagesInFlight` at a time (each holds one page).
class PageFileSet {
public:
    explicit PageFileSet(QStringList finalPaths) : finalPaths_(std::move(finalPaths)) {
        pool_.setMaxThreadCount(kPagesInFlight);
    }
    ~PageFileSet() {
        pool_.waitForDone();
        for (const QString& temporary : std::as_const(temporaries_)) {
            if (!temporary.isEmpty()) QFile::remove(temporary);
        }
    }
    PageFileSet(const PageFileSet&) = delete;
    PageFileSet& operator=(const PageFileSet&) = delete;

    void add(const QImage& page) {
        const QString target = finalPaths_.at(temporaries_.size());
        QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.lensmere-page-XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open()) throw KestError(QStringLiteral("Could not write “%1”: %2").arg(target, file.errorString()));
        // A temporary file is private; the page gets the mode any new file of the user gets.
        ::fchmod(file.handle(), 0666 & ~currentUmask());
        const QString temporary = file.fileName();
        file.close();
        temporaries_.append(temporary);

        while (pending_.size() >= kPagesInFlight) finishOldest();
        pending_.push_back(QtConcurrent::run(&pool_, [page, target, temporary]() -> QString {
            try {
                const QByteArray bytes = ImageExportService().encode(page, CreativeOutputFiles::pngAsDrawn()).bytes;
                QFile out(temporary);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
                    !out.flush())
                    return QStringLiteral("Could not write “%1”: %2").arg(target, out.errorString());
                return {};
            } catch (const KestError& error) {
                return error.description();
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
        }));
    }

    void commit() {
        while (!pending_.empty()) finishOldest();
        for (qsizetype i = 0; i < temporaries_.size(); ++i) {
            if (std::rename(QFile::encodeName(temporaries_[i]).constData(),
                            QFile::encodeName(finalPaths_[i]).constData()) != 0)
                throw KestError(QStringLiteral("Could not write “%1”: %2")
                                    .arg(finalPaths_[i], QString::fromLocal8Bit(std::strerror(errno))));
            temporaries_[i].clear();
        }
    }

private:
    static constexpr int kPagesInFlight = 3;

    void finishOldest() {
        const QString error = pending_.front().result();
        pending_.pop_front();
        if (!error.isEmpty()) throw KestError(error);
    }

    QStringList finalPaths_;
    QStringList temporaries_;
    QThreadPool pool_;
    std::deque<QFuture<QString>> pending_;
};

}  // namespace

namespace ContactSheetWriter {

QStringList outputFiles(const QString& path, qsizetype imageCount, const ContactSheetOptions& options) {
    if (isPDF(path)) return {path};
    const qsizetype perPage = qsizetype(options.columns) * options.rowsPerPage;
    const int expectedPages = static_cast<int>((imageCount + perPage - 1) / perPage);
    return CreativeOutputFiles::pageFilePaths(path, expectedPages);
}

Written write(const QStringList& images, const ContactSheetOptions& options, const QString& path) {
    if (images.isEmpty()) throw CreativeOutputsError::noImages();
    const QStringList files = outputFiles(path, images.size(), options);
    CreativeOutputFiles::refuseInputs(files, images);

    Written written;
    if (isPDF(path)) {
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
        MultiPagePDFWriter writer(&file);
        written.pageCount = ContactSheetBuilder::build(
            images, options, [&writer](const QImage& page, int, int) { writer.addPage(page); });
        writer.finish();
        if (file.size() == 0) {
            file.cancelWriting();
            throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
        }
        if (!file.commit()) throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
        written.files = files;
        return written;
    }
    // Every page is written, one file each (not only the first).
    PageFileSet pages(files);
    written.pageCount =
        ContactSheetBuilder::build(images, options, [&](const QImage& page, int, int) { pages.add(page); });
    pages.commit();
    written.files = files.mid(0, written.pageCount);
    return written;
}

}  // namespace ContactSheetWriter
