// The commands that make new images from several: contact sheets (one PDF, or one image file per
// page) and stitched strips. Neither ever writes over one of its input images.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/PerFileParallelism.h"
#include "LensmereCore/Models/ContactSheetOptions.h"
#include "LensmereCore/Models/ImageStripOptions.h"
#include "LensmereCore/Services/Creative/ContactSheetWriter.h"
#include "LensmereCore/Services/Creative/CreativeOutputFiles.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <clocale>
#include <memory>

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
        static_cast<int>(std::clamp<qint64>(
            LensmereCLI::intFlag(QStringLiteral("--cols"), arguments).value_or(kDefaultColumns), -1, 1000)),
        static_cast<int>(std::clamp<qint64>(
            LensmereCLI::intFlag(QStringLiteral("--rows"), arguments).value_or(kDefaultRows), -1, 1000)),
        kSheetPageWidth, kSheetPageHeight, kSheetMargin, kSheetSpacing, true, true, false,
        QStringLiteral("Lensmere Contact Sheet"));
    if (images.isEmpty()) throw CreativeOutputsError::noImages();

    // Refused before the application object and the decoders start.
    CreativeOutputFiles::refuseInputs(ContactSheetWriter::outputFiles(path, images.size(), options), images);

    useOneLibvipsWorkerPerImage();
    const OffscreenApplication application;
    const ContactSheetWriter::Written result = ContactSheetWriter::write(images, options, path);
    const int pageCount = result.pageCount;
    const QStringList& written = result.files;
    const bool severalFiles = written.size() > 1;
    if (json) {
        QString summary =
            QStringLiteral("Created %1-page contact sheet for %2 images").arg(pageCount).arg(images.size());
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
    CreativeOutputFiles::refuseInputs({path}, inputs);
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
    ImageExportService().exportImage(strip, CreativeOutputFiles::pngAsDrawn(), path);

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
