// The commands that make new images from several: contact sheets (one PDF, or one image file per
// page) and stitched strips. Neither ever writes over one of its input images.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/PerFileParallelism.h"
#include "LensmereCore/Models/ContactSheetOptions.h"
#include "LensmereCore/Models/ImageStripOptions.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Creative/MultiPagePDFWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <sys/stat.h>

namespace {

// Contact-sheet pages of the command: A4 at 300 dots per inch, light, with captions.
constexpr int kSheetPageWidth = 2480;
constexpr int kSheetPageHeight = 3508;
constexpr int kSheetMargin = 90;
constexpr int kSheetSpacing = 36;
constexpr int kDefaultColumns = 4;
constexpr int kDefaultRows = 5;
// Strips of the command: 1200 pixels across, 16 between images, 24 around them, dark.
constexpr int kStripSpacing = 16;
constexpr int kStripPadding = 24;
constexpr int kStripCrossAxisSize = 1200;

void dropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Text on the pages needs a GUI application's fonts. The program has no application object of its
// own, so one is made on the offscreen platform for the command's lifetime; its start-up chatter
// is kept off standard error, which carries only the command's own lines.
class OffscreenApplication {
public:
    OffscreenApplication() {
        if (QCoreApplication::instance()) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        previous_ = qInstallMessageHandler(dropQtMessage);
        installed_ = true;
        static int argc = 1;
        static char name[] = "lensmere-cli";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QGuiApplication>(argc, argv);
        // The application object switches to the user's locale; numbers must not follow it.
        std::setlocale(LC_NUMERIC, "C");
    }
    ~OffscreenApplication() {
        application_.reset();
        if (installed_) qInstallMessageHandler(previous_);
    }
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

private:
    std::unique_ptr<QGuiApplication> application_;
    QtMessageHandler previous_ = nullptr;
    bool installed_ = false;
};

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool sameFile(const QString& a, const QString& b) {
    if (FolderBrowserService::standardizedPath(a) == FolderBrowserService::standardizedPath(b)) return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Multi-file outputs never replace one of their inputs.
void refuseInputs(const QStringList& outputs, const QStringList& inputs) {
    for (const QString& output : outputs) {
        for (const QString& input : inputs) {
            if (sameFile(output, input))
                throw KestError(QStringLiteral("The output “%1” is one of the input images.").arg(output));
        }
    }
}

// The export request of both commands: PNG as drawn, no metadata, no resize.
ImageExportOptions pngOptions() {
    return ImageExportOptions(ImageExportFormat::png, 0.88, false, 1920, 1080, true, false, ExportColorProfile::preserve);
}

// "name.png", "name-2.png", "name-3.png" … beside the typed path, keeping its extension.
QStringList pageFilePaths(const QString& path, int pageCount) {
    QStringList paths{path};
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    for (int page = 2; page <= pageCount; ++page)
        paths.append(stem + QStringLiteral("-%1").arg(page) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    return paths;
}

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
                const QByteArray bytes = ImageExportService().encode(page, pngOptions()).bytes;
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

namespace LensmereCommands {

void runContactSheet(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<folder> -o <out.pdf|png>"));
    const std::optional<QString> typedOutput = LensmereCLI::stringFlag(QStringLiteral("-o"), arguments);
    if (!typedOutput) throw CLIError::missingArgument(QStringLiteral("-o <output>"));
    const QString path = absolutePath(*typedOutput);

    const QStringList images = FolderBrowserService().siblingImages(absolutePath(arguments.first()), false).images;
    // Limited by the record itself, so any integer typed is usable.
    const ContactSheetOptions options(
        static_cast<int>(std::clamp<qint64>(LensmereCLI::intFlag(QStringLiteral("--cols"), arguments).value_or(kDefaultColumns), -1, 1000)),
        static_cast<int>(std::clamp<qint64>(LensmereCLI::intFlag(QStringLiteral("--rows"), arguments).value_or(kDefaultRows), -1, 1000)),
        kSheetPageWidth, kSheetPageHeight, kSheetMargin, kSheetSpacing, true, true, false,
        QStringLiteral("Lensmere Contact Sheet"));
    if (images.isEmpty()) throw CreativeOutputsError::noImages();

    const bool pdf = QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
    const int perPage = options.columns * options.rowsPerPage;
    const int expectedPages = static_cast<int>((images.size() + perPage - 1) / perPage);
    const QStringList files = pdf ? QStringList{path} : pageFilePaths(path, expectedPages);
    refuseInputs(files, images);

    useOneLibvipsWorkerPerImage();
    const OffscreenApplication application;
    const CreativeOutputsService service;
    int pageCount = 0;
    if (pdf) {
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
        MultiPagePDFWriter writer(&file);
        pageCount = service.buildContactSheetPages(
            images, options, [&writer](const QImage& page, int, int) { writer.addPage(page); }, {});
        writer.finish();
        if (file.size() == 0) {
            file.cancelWriting();
            throw CreativeOutputsError::renderFailed(QStringLiteral("Could not serialize multi-page PDF."));
        }
        if (!file.commit()) throw KestError(QStringLiteral("Could not write “%1”: %2").arg(path, file.errorString()));
    } else {
        // Every page is written, one file each (not only the first).
        PageFileSet pages(files);
        pageCount = service.buildContactSheetPages(
            images, options, [&](const QImage& page, int, int) { pages.add(page); }, {});
        pages.commit();
    }

    const QStringList written = files.mid(0, pdf ? 1 : pageCount);
    const bool severalFiles = written.size() > 1;
    if (json) {
        QString summary = QStringLiteral("Created %1-page contact sheet for %2 images").arg(pageCount).arg(images.size());
        if (severalFiles) summary += QStringLiteral(" in %1 files").arg(written.size());
        output.json(QJsonObject{
            {"files", QJsonArray::fromStringList(written)},
            {"images", images.size()},
            {"ok", true},
            {"output", path},
            {"pages", pageCount},
            {"summary", summary},
        });
        return;
    }
    if (severalFiles) {
        output.line(QStringLiteral("Created contact sheet (%1 page(s)) in %2 files: %3 … %4")
                        .arg(pageCount)
                        .arg(written.size())
                        .arg(written.first(), written.last()));
    } else {
        output.line(QStringLiteral("Created contact sheet (%1 page(s)): %2").arg(pageCount).arg(path));
    }
}

void runStitch(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    const std::optional<QString> typedOutput = LensmereCLI::stringFlag(QStringLiteral("-o"), arguments);
    if (!typedOutput) throw CLIError::missingArgument(QStringLiteral("<img1> <img2>... -o <out.png>"));
    const QString path = absolutePath(*typedOutput);
    const bool vertical = LensmereCLI::boolFlag(QStringLiteral("--vertical"), arguments);

    QStringList inputs;
    QStringList typedInputs;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-o") || argument == QLatin1String("--output")) {
            ++i;  // and its value
            continue;
        }
        if (argument.startsWith(QLatin1String("--"))) continue;
        inputs.append(absolutePath(argument));
        typedInputs.append(argument);
    }
    refuseInputs({path}, inputs);
    // The strip leaves out what it cannot read; a stitch of fewer images than were named is not
    // what was asked for, and the summary would count images that are not in it.
    const FolderBrowserService browser;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        requireReadableFile(typedInputs[i], inputs[i]);
        const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(inputs[i]);
        if (!info || info->pixelWidth < 1 || info->pixelHeight < 1)
            throw CLIError::unreadableImage(typedInputs[i], QStringLiteral("Not an image file"));
    }

    const ImageStripOptions options(vertical ? StripDirection::vertical : StripDirection::horizontal, kStripSpacing,
                                    kStripPadding, kStripCrossAxisSize, true);
    useOneLibvipsWorkerPerImage();
    const QImage strip = CreativeOutputsService().stitchImages(inputs, options);
    ImageExportService().exportImage(strip, pngOptions(), path);

    const QString size = QStringLiteral("%1×%2").arg(strip.width()).arg(strip.height());
    if (json) {
        output.json(QJsonObject{
            {"height", strip.height()},
            {"ok", true},
            {"output", path},
            {"summary", QStringLiteral("Stitched %1 images into %2").arg(inputs.size()).arg(size)},
            {"width", strip.width()},
        });
        return;
    }
    output.line(QStringLiteral("Stitched %1 images -> %2 (%3)").arg(inputs.size()).arg(path, size));
}

}  // namespace LensmereCommands
