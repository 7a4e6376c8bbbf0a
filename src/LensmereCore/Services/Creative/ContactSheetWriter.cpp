#include "LensmereCore/Services/Creative/ContactSheetWriter.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Creative/ContactSheetBuilder.h"
#include "LensmereCore/Services/Creative/CreativeOutputFiles.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"
#include "LensmereCore/Services/Export/ImageExportService.h"

#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Creative/AtomicFileDevice.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace {

bool isPDF(const QString& path) {
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

// The hidden name of a page where the file system has no unnamed files; earlier versions left
// pages of killed runs under it, which the atomic writer's sweep now removes.
const QString kPagePrefix = QStringLiteral(".lensmere-page-");

KestAtomicFile::Options pageOptions() {
    KestAtomicFile::Options options;
    options.hiddenPrefix = kPagePrefix;
    return options;
}

// One page's encoding and write, run once by whichever thread claims it first.
struct PageJob {
    std::function<QString()> work;
    std::atomic<bool> claimed{false};
    std::promise<QString> done;
    std::future<QString> finished;

    void runIfUnclaimed() {
        if (!claimed.exchange(true)) done.set_value(work());
    }
    // The failure's text, empty for success; waits for a pool thread that has started it.
    QString result() {
        runIfUnclaimed();
        return finished.get();
    }
    // Not wanted any more: skipped if not started, else waited for (it writes into our file).
    void abandon() {
        if (claimed.exchange(true)) finished.wait();
    }
};

// Every page goes to an unnamed file of its own in the destination's folder, and the pages are put
// in place together at the end, so a failure part-way leaves every existing file as it was and a
// killed run leaves no page behind. Pages are encoded on the kit's background pool while the next
// page is drawn, at most `kPagesInFlight` at a time (each holds one page).
class PageFileSet {
public:
    explicit PageFileSet(QStringList finalPaths) : finalPaths_(std::move(finalPaths)) {}
    ~PageFileSet() {
        for (const std::shared_ptr<PageJob>& job : pending_)
            job->abandon();
    }
    PageFileSet(const PageFileSet&) = delete;
    PageFileSet& operator=(const PageFileSet&) = delete;

    void add(const QImage& page) {
        const QString target = finalPaths_.at(qsizetype(files_.size()));
        auto file = std::make_unique<KestAtomicFile>(target, pageOptions());
        file->open();
        KestAtomicFile* writer = file.get();
        files_.push_back(std::move(file));

        while (pending_.size() >= kPagesInFlight)
            finishOldest();
        // On the kit's background pool, at its priority. Whoever comes first runs it: a pool thread,
        // or this thread when it needs the result before any pool thread was free (as the kit's
        // loops do, so a sheet written from a pool thread never waits on its own pool).
        auto job = std::make_shared<PageJob>();
        job->work = [page, writer]() -> QString {
            try {
                writer->write(ImageExportService().encode(page, CreativeOutputFiles::pngAsDrawn()).bytes);
                return {};
            } catch (const KestError& error) {
                return error.description();
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
        };
        job->finished = job->done.get_future();
        pending_.push_back(job);
        KestParallel::detail::start(KestParallel::Pool::background, [job] { job->runIfUnclaimed(); });
    }

    // Puts every page in place. Should one refuse, the pages already placed under new names are
    // taken away again, so the sheet is whole or absent.
    void commit() {
        while (!pending_.empty())
            finishOldest();
        QStringList placedNew;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const QString& target = finalPaths_.at(qsizetype(i));
            struct stat status {};
            const bool isNew = ::lstat(QFile::encodeName(target).constData(), &status) != 0;
            try {
                files_[i]->commit();
            } catch (...) {
                for (const QString& placed : std::as_const(placedNew))
                    ::unlink(QFile::encodeName(placed).constData());
                throw;
            }
            if (isNew) placedNew.append(target);
        }
    }

private:
    static constexpr std::size_t kPagesInFlight = 3;

    void finishOldest() {
        const QString error = pending_.front()->result();
        pending_.pop_front();
        if (!error.isEmpty()) throw KestError(error);
    }

    QStringList finalPaths_;
    std::vector<std::unique_ptr<KestAtomicFile>> files_;
    std::deque<std::shared_ptr<PageJob>> pending_;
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
        AtomicFileDevice file(path);
        file.openForWriting();
        MultiPagePDFWriter writer(&file);
        written.pageCount = ContactSheetBuilder::build(
            images, options, [&writer](const QImage& page, int, int) { writer.addPage(page); });
        writer.finish();
        file.throwIfFailed();
        if (file.pos() == 0)
            throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
        // A write the PDF writer could not report (a full disk) is thrown here, before anything is in place.
        file.commit();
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
