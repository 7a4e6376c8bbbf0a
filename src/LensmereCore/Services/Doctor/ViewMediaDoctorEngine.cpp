/*
 * Checks whether the machine can display and decode photos, optionally examines one image file,
 * and sums the findings up in a scored report. runPreflight runs the checks in a fixed order and
 * hands them to buildReport. Each machine check is split into a probe that reads the system and a
 * function that turns the probed value into a ViewDoctorCheck, so severity and wording depend on
 * that value alone; the file check does both itself. The decoder probe has to start libvips and
 * load its modules before it lists the loaders.
 */
#include "LensmereCore/Services/Doctor/ViewMediaDoctorEngine.h"

#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Core/KestVipsModules.h"
#include "KestImageCore/Decode/KestImageSource.h"

#include <dlfcn.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <vips/vips.h>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <array>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace {

// Three warnings cost as many points as one critical finding, but buildReport takes the status
// from the worst finding and not from the points.
constexpr int kWarningPenalty = 10;
constexpr int kCriticalPenalty = 30;
// Enough for detectMagicFormat, whose furthest test looks at byte 11.
constexpr int kLeadingBytes = 16;
const char* const kNoAction = "No action required.";

// The decoders a photo workflow needs, in report order: (libvips loader, label).
constexpr std::array<std::pair<const char*, const char*>, 5> kVipsDecoders{{
    {"jpegload", "JPEG"},
    {"pngload", "PNG"},
    {"heifload", "HEIC"},
    {"webpload", "WebP"},
    {"tiffload", "TIFF"},
}};
// decoderCheck looks these labels up by text, so they must equal what probeDecoders inserts, or a
// decoder that is there would be listed as missing. DNG/RAW is not in the table above because it
// is probed through libraw.
constexpr std::array<const char*, 6> kDecoderLabels{"JPEG", "PNG", "HEIC", "WebP", "TIFF", "DNG/RAW"};

// The length is tested first, so input that is too short gives false instead of a read past its
// end. The position must not be negative.
bool startsWith(const QByteArray& bytes, qsizetype at, const char* text) {
    const qsizetype n = qsizetype(std::strlen(text));
    return bytes.size() >= at + n && std::memcmp(bytes.constData() + at, text, size_t(n)) == 0;
}

// ---- graphics device: the Vulkan loader, opened for the one question ------------------------------

int deviceRank(VkPhysicalDeviceType type) {
    // A higher rank is preferred. Rank 0 can never beat the starting value in probeGraphicsDevice,
    // so such a device is not reported at all.
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 3;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 1;
        default:
            return 0;  // CPU (a software rasteriser) and other: no graphics device
    }
}

}  // namespace

// Looks for the best Vulkan device and gives none when any step fails: no loader, no instance, no
// devices, or only devices of rank 0.
std::optional<ViewMediaDoctorEngine::GraphicsDevice> ViewMediaDoctorEngine::probeGraphicsDevice() {
    // Opening the loader at run time lets this probe answer "none" on a machine without Vulkan.
    // RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded later.
    void* loader = ::dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!loader) return std::nullopt;
    std::optional<GraphicsDevice> best;
    int bestRank = 0;
    // The one function taken from the library by name. With VK_NO_PROTOTYPES there are no declared
    // functions to link against, so the others are looked up through this one.
    const auto getInstanceProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(::dlsym(loader, "vkGetInstanceProcAddr"));
    // Creating an instance is looked up with a null instance because none exists yet; the
    // functions further down need the real one.
    const auto createInstance =
        getInstanceProc ? reinterpret_cast<PFN_vkCreateInstance>(getInstanceProc(nullptr, "vkCreateInstance"))
                        : nullptr;
    VkInstance instance = VK_NULL_HANDLE;
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Lensmere Doctor";
    // The functions used here are core Vulkan 1.0, so no later version and no extensions are
    // requested.
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    if (createInstance && createInstance(&info, nullptr, &instance) == VK_SUCCESS) {
        // Looked up outside the condition on the other functions, so the instance is also
        // destroyed when one of them is missing or no device is found.
        const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getInstanceProc(instance, "vkDestroyInstance"));
        const auto enumerate =
            reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getInstanceProc(instance, "vkEnumeratePhysicalDevices"));
        const auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
            getInstanceProc(instance, "vkGetPhysicalDeviceProperties"));
        const auto memory = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
            getInstanceProc(instance, "vkGetPhysicalDeviceMemoryProperties"));
        uint32_t count = 0;
        // The first call, with a null array, only asks for the number of devices; the second fills
        // an array of that size.
        if (enumerate && properties && memory && enumerate(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
            std::vector<VkPhysicalDevice> devices(count);
            // VK_INCOMPLETE is positive and errors are negative, so this also accepts a list that
            // grew between the calls. The count then holds the number of handles written, which
            // bounds the loop.
            if (enumerate(instance, &count, devices.data()) >= VK_SUCCESS) {
                for (uint32_t i = 0; i < count; ++i) {
                    VkPhysicalDeviceProperties props{};
                    properties(devices[i], &props);
                    const int rank = deviceRank(props.deviceType);
                    // Only a strictly higher rank replaces the choice: a discrete card listed
                    // after an integrated one wins, and of two discrete cards the first is kept.
                    if (rank <= bestRank) continue;
                    VkPhysicalDeviceMemoryProperties mem{};
                    memory(devices[i], &mem);
                    // Takes the largest device-local heap and not the sum, so heaps of 8 GiB and
                    // 256 MiB are reported as 8 GiB.
                    VkDeviceSize largest = 0;
                    for (uint32_t h = 0; h < mem.memoryHeapCount; ++h) {
                        if (mem.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                            largest = std::max(largest, mem.memoryHeaps[h].size);
                    }
                    bestRank = rank;
                    // The device type alone decides whether memory is called unified. The name is
                    // copied into a QString here, so nothing refers to Vulkan data once the
                    // instance is gone.
                    best = GraphicsDevice{QString::fromUtf8(props.deviceName),
                                          props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, quint64(largest)};
                }
            }
        }
        if (destroy) destroy(instance, nullptr);
    }
    // The loader stays mapped: drivers it brought in may keep threads or handlers of their own.
    return best;
}

ViewDoctorCheck ViewMediaDoctorEngine::graphicsDeviceCheck(const std::optional<GraphicsDevice>& device) {
    if (device) {
        // The size is given in whole units of 1048576 bytes, rounded down: a heap of 8 GiB is
        // written as 8192.
        return {QStringLiteral("metal_gpu"),
                ViewDoctorSeverity::pass,
                QStringLiteral("GPU available for display — image rendering runs on the CPU (libvips)"),
                device->name + QStringLiteral(" (") +
                    (device->unifiedMemory ? QStringLiteral("unified memory") : QStringLiteral("discrete VRAM")) + u')',
                QString::fromLatin1(kNoAction),
                QStringLiteral("maxWorkingSetMB=") + QString::number(device->workingSetBytes / 1048576)};
    }
    // Only a warning, since images are rendered on the CPU: it costs 10 points and leaves the
    // report's ok flag true.
    return {QStringLiteral("metal_gpu"),
            ViewDoctorSeverity::warning,
            QStringLiteral("No GPU device available — the display may fall back to software drawing"),
            QStringLiteral("no graphics device"),
            QStringLiteral("Install the GPU's Mesa or vendor driver (with Vulkan) for smooth display; image "
                           "rendering runs on the CPU either way."),
            QStringLiteral("gpu=unavailable")};
}

ViewDoctorCheck ViewMediaDoctorEngine::checkMetalGPU() const {
    return graphicsDeviceCheck(probeGraphicsDevice());
}

// ---- decoders ----------------------------------------------------------------------------------------

ViewMediaDoctorEngine::DecoderInventory ViewMediaDoctorEngine::probeDecoders() {
    // libvips lists only the loaders registered so far, and those built as modules register when
    // loaded. Listing first could report installed decoders as missing.
    KestVipsBridge::ensureStarted();
    KestVipsModules::ensureAll();
    DecoderInventory inventory;
    // Every libvips file loader (the memory and stream variants are the same decoders again).
    QSet<QString> loaders;
    // The callback is a plain C function pointer, so the lambda captures nothing and receives the
    // set through the first user argument. Returning null continues the walk; any other value
    // would end it.
    vips_foreign_map(
        "VipsForeignLoad",
        [](void* foreignClass, void* set, void*) -> void* {
            const QString nickname = QString::fromUtf8(VIPS_OBJECT_CLASS(foreignClass)->nickname);
            // The suffix keeps "jpegload" and drops "jpegload_buffer" and "jpegload_source", so
            // each decoder is counted once.
            if (nickname.endsWith(QLatin1String("load"))) static_cast<QSet<QString>*>(set)->insert(nickname);
            return nullptr;
        },
        &loaders, nullptr);
    inventory.total = int(loaders.size());
    for (const auto& [loader, label] : kVipsDecoders) {
        if (!loaders.contains(QLatin1String(loader))) continue;
        // libheif reads the container; HEIC pictures also need its HEVC decoder plugin.
        if (QLatin1String(label) == QLatin1String("HEIC") && !heif_have_decoder_for_format(heif_compression_HEVC))
            continue;
        inventory.present.insert(QLatin1String(label));
    }
    // libraw counts as a single decoder in the total, however many cameras it supports.
    if (libraw_versionNumber() > 0 && libraw_cameraCount() > 0) {
        inventory.present.insert(QStringLiteral("DNG/RAW"));
        inventory.total += 1;
    }
    // PDF is kept apart from the labels, so its absence never leads to a warning; decoderCheck
    // mentions it only when nothing else is missing.
    inventory.pdf = loaders.contains(QStringLiteral("pdfload"));
    return inventory;
}

ViewDoctorCheck ViewMediaDoctorEngine::decoderCheck(const DecoderInventory& decoders) {
    QStringList present, missing;
    // Walking the fixed list, not the set, keeps the report order the same from run to run, since
    // QSet has no defined order.
    for (const char* label : kDecoderLabels) {
        (decoders.present.contains(QLatin1String(label)) ? present : missing).append(QLatin1String(label));
    }
    const QString total = QString::number(decoders.total);
    if (missing.isEmpty()) {
        QStringList listed = present;
        if (decoders.pdf) listed.append(QStringLiteral("PDF (libvips)"));
        return {QStringLiteral("imageio_codecs"),
                ViewDoctorSeverity::pass,
                QStringLiteral("All core photo & RAW decoders available"),
                total + QStringLiteral(" decoders available (") + listed.join(QStringLiteral(", ")) + u')',
                QString::fromLatin1(kNoAction),
                QStringLiteral("totalDecoders=") + total};
    }
    // One warning covers all the gaps, so the penalty is 10 points whether one decoder is missing
    // or all six. Without WebP and TIFF the last text starts with "missing=WebP,TIFF".
    return {QStringLiteral("imageio_codecs"),
            ViewDoctorSeverity::warning,
            QStringLiteral("Some optional image decoders are unavailable"),
            total + QStringLiteral(" decoders available · missing: ") + missing.join(QStringLiteral(", ")),
            QStringLiteral("Install the libvips, libheif and libraw decoder packages if you work with ") +
                missing.join(QStringLiteral(", ")) + u'.',
            QStringLiteral("missing=") + missing.join(u',') + QStringLiteral(" totalDecoders=") + total};
}

ViewDoctorCheck ViewMediaDoctorEngine::checkImageIOCodecs() const {
    return decoderCheck(probeDecoders());
}

// ---- display ---------------------------------------------------------------------------------------

std::optional<ViewMediaDoctorEngine::Display> ViewMediaDoctorEngine::probeDisplay() {
    // Only a running GUI application on a real windowing system has screens; the offscreen and
    // minimal platforms invent one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    // The platform name separates real window systems from the platforms whose screens do not
    // exist. An empty name is treated like those.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal" || platform.isEmpty()) return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* main = QGuiApplication::primaryScreen();
    // Qt may have no primary screen; the first listed one then supplies the name.
    if (!main && !screens.isEmpty()) main = screens.first();
    if (!main) return std::nullopt;
    return Display{int(screens.size()), main->name()};
}

ViewDoctorCheck ViewMediaDoctorEngine::displayCheck(const std::optional<Display>& display) {
    // A count of zero is treated like no display. Both results are a pass, because files can be
    // processed without a screen, so this check never lowers the score.
    if (!display || display->screenCount <= 0) {
        return {QStringLiteral("display_colorspace"),
                ViewDoctorSeverity::pass,
                QStringLiteral("Headless session — defaulting to sRGB/Display P3 software profile"),
                QStringLiteral("0 interactive screens attached"),
                QStringLiteral("No action required for CLI processing."),
                QStringLiteral("headless=true")};
    }
    const QString screens = QString::number(display->screenCount);
    // A screen may have no name, and the text would then have a gap between its separators.
    const QString name = display->name.isEmpty() ? QStringLiteral("Display") : display->name;
    // The display's own profile is not read: images are shown as sRGB.
    return {QStringLiteral("display_colorspace"),
            ViewDoctorSeverity::pass,
            QStringLiteral("Display detected — images are shown in sRGB"),
            screens + QStringLiteral(" display(s) · ") + name + QStringLiteral(" · sRGB"),
            QString::fromLatin1(kNoAction),
            QStringLiteral("screens=") + screens + QStringLiteral(" colorSpace=sRGB")};
}

ViewDoctorCheck ViewMediaDoctorEngine::checkDisplayColorSpace() const {
    return displayCheck(probeDisplay());
}

// ---- target image ------------------------------------------------------------------------------------

QByteArray ViewMediaDoctorEngine::readLeadingBytes(const QString& path, int count) {
    QFile file(path);
    // A file that cannot be opened gives no bytes, which detectMagicFormat reports as an unknown
    // format; the caller needs no separate error path.
    if (count <= 0 || !file.open(QIODevice::ReadOnly)) return {};
    // Shorter files simply give fewer bytes, so users of the result must go by its size and not by
    // the count they asked for.
    const QByteArray bytes = file.read(count);
    return bytes;
}

// Names the format from the leading bytes alone, without looking at the extension. Each test
// checks that enough bytes are there before it reads them, so any length can be passed in.
std::optional<QString> ViewMediaDoctorEngine::detectMagicFormat(const QByteArray& b) {
    const qsizetype n = b.size();
    // This does not check the range itself. The conversion to unsigned matters: where char is
    // signed, 0x89 and 0xFF would be negative and never match.
    const auto at = [&](qsizetype i) { return uchar(b[i]); };
    if (n < 3) return std::nullopt;
    if (n >= 8 && at(0) == 0x89 && startsWith(b, 1, "PNG")) return QStringLiteral("PNG");
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return QStringLiteral("JPEG");
    if (n >= 6 && startsWith(b, 0, "GIF8")) return QStringLiteral("GIF");
    if (n >= 12 && startsWith(b, 0, "RIFF") && startsWith(b, 8, "WEBP")) return QStringLiteral("WebP");
    // After the byte-order mark comes 42 ("*") for TIFF or 43 ("+") for BigTIFF, in byte 2 when
    // little-endian and in byte 3 when big-endian. Raw files built on TIFF, such as DNG and NEF,
    // are therefore reported as TIFF too.
    if (n >= 4 && ((startsWith(b, 0, "II") && (at(2) == '*' || at(2) == '+')) ||
                   (startsWith(b, 0, "MM") && (at(3) == '*' || at(3) == '+'))))
        return QStringLiteral("TIFF");
    // In this container family bytes 0 to 3 hold the box size, 4 to 7 the text "ftyp" and 8 to 11
    // the main brand. Only the main brand is read, not the list of compatible ones.
    if (n >= 12 && startsWith(b, 4, "ftyp")) {
        QString brand;
        bool ascii = true;
        for (qsizetype i = 8; i < 12; ++i)
            ascii = ascii && at(i) < 0x80;
        // A brand with bytes outside ASCII leaves the text empty, which matches no prefix below.
        if (ascii) brand = QString::fromLatin1(b.constData() + 8, 4);
        // Prefixes cover the variants: "heic", "heix" and "mif1" count as HEIC, "avif" and "avis"
        // as AVIF. A video brand such as "isom" matches none and ends as unknown.
        if (brand.startsWith(QLatin1String("hei")) || brand.startsWith(QLatin1String("mif")))
            return QStringLiteral("HEIC");
        if (brand.startsWith(QLatin1String("avi"))) return QStringLiteral("AVIF");
    }
    if (n >= 4 && startsWith(b, 0, "%PDF")) return QStringLiteral("PDF");
    return std::nullopt;
}

// Expects the extension in lower case and without its dot, as checkTargetImage passes it; the
// comparison is exact.
bool ViewMediaDoctorEngine::extensionMatchesMagic(const QString& ext, const QString& magic) {
    // A name without an extension makes no claim about the format, so there is nothing to
    // contradict.
    if (ext.isEmpty()) return true;
    // Built on the first call and only read afterwards; C++ makes that first construction safe
    // across threads. The raw extensions stand under TIFF because that is what detectMagicFormat
    // returns for such headers.
    static const QHash<QString, QStringList> accepted = {
        {QStringLiteral("PNG"), {QStringLiteral("png"), QStringLiteral("apng")}},
        {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")}},
        {QStringLiteral("GIF"), {QStringLiteral("gif")}},
        {QStringLiteral("WebP"), {QStringLiteral("webp")}},
        {QStringLiteral("TIFF"),
         {QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("dng"), QStringLiteral("cr2"),
          QStringLiteral("nef"), QStringLiteral("arw"), QStringLiteral("orf"), QStringLiteral("rw2")}},
        {QStringLiteral("HEIC"), {QStringLiteral("heic"), QStringLiteral("heif")}},
        {QStringLiteral("AVIF"), {QStringLiteral("avif")}},
        {QStringLiteral("PDF"), {QStringLiteral("pdf")}},
    };
    const auto found = accepted.constFind(magic);
    // A format without an entry here is accepted with any extension, so a new result of
    // detectMagicFormat raises no mismatch until it is added to the table.
    if (found == accepted.constEnd()) return true;
    return found->contains(ext);
}

// The tests run from the most basic to the most specific and the first failure returns, so the
// report holds one finding for the file: missing, empty, unreadable, wrongly named or fine.
ViewDoctorCheck ViewMediaDoctorEngine::checkTargetImage(const QString& path) const {
    const QFileInfo info(path);
    const QString id = QStringLiteral("target_image");
    if (!info.exists()) {
        return {id,
                ViewDoctorSeverity::critical,
                QStringLiteral("Target image file does not exist"),
                path,
                QStringLiteral("Verify the file path or mount the volume containing this image."),
                QStringLiteral("missingPath=") + path};
    }
    const qint64 size = info.size();
    // Tested before any decoder is tried, so an empty file gets its own advice instead of the
    // message about an unreadable format.
    if (size <= 0) {
        return {id,
                ViewDoctorSeverity::critical,
                QStringLiteral("Target image is 0 bytes (empty or truncated file)"),
                info.fileName() + QStringLiteral(" (0 bytes)"),
                QStringLiteral("Restore the image from a backup or re-export from the original camera/source."),
                QStringLiteral("path=") + path + QStringLiteral(" size=0")};
    }
    // Found before the file is opened as an image, so that the failure message can still name the
    // format the header claims.
    const std::optional<QString> magic = detectMagicFormat(readLeadingBytes(path, kLeadingBytes));
    const QString magicText = magic.value_or(QStringLiteral("unknown"));
    // Only the part after the last dot counts, and lower case is needed for the table:
    // "IMG_1.edit.JPG" gives "jpg".
    const QString ext = info.suffix().toLower();
    const std::optional<KestImageSource> source = KestImageSource::open(path);
    if (!source) {
        return {id,
                ViewDoctorSeverity::critical,
                QStringLiteral("No image decoder could read the target image"),
                info.fileName() + QStringLiteral(" (") + QString::number(size) + QStringLiteral(" bytes, magic=") +
                    magicText + u')',
                QStringLiteral("The file header is corrupted or in an unsupported container format."),
                QStringLiteral("path=") + path + QStringLiteral(" magic=") + magicText};
    }
    const QString dimensions =
        QString::number(source->properties().pixelWidth) + u'x' + QString::number(source->properties().pixelHeight);
    const QString frames = QString::number(source->imageCount());
    const QString profile = source->properties().profileName.value_or(QStringLiteral("Untagged"));
    // An unknown header is no reason to warn once a decoder has accepted the file; the upper-case
    // extension then stands in for the format name. Testing for no value first also protects the
    // dereference.
    if (!magic || extensionMatchesMagic(ext, *magic)) {
        return {id,
                ViewDoctorSeverity::pass,
                QStringLiteral("Target image decoded cleanly"),
                dimensions + QStringLiteral(" · ") + frames + QStringLiteral(" frame(s) · ") +
                    (magic ? *magic : ext.toUpper()) + QStringLiteral(" · profile=") + profile,
                QString::fromLatin1(kNoAction),
                QStringLiteral("path=") + path + QStringLiteral(" bytes=") + QString::number(size) +
                    QStringLiteral(" frames=") + frames};
    }
    // From here on the format is known and the extension is not empty, since either lack would
    // have passed above. A JPEG saved as photo.png is reported as ".png" against "JPEG".
    return {id,
            ViewDoctorSeverity::warning,
            QStringLiteral("File extension (.") + ext + QStringLiteral(") mismatches actual binary format (") + *magic +
                u')',
            dimensions + QStringLiteral(" · ") + frames + QStringLiteral(" frame(s) · actual=") + *magic +
                QStringLiteral(" · profile=") + profile,
            QStringLiteral("Rename the file to match its true ") + *magic +
                QStringLiteral(" header or re-export with `lensmere-cli convert`."),
            QStringLiteral("ext=") + ext + QStringLiteral(" magic=") + *magic + QStringLiteral(" bytes=") +
                QString::number(size)};
}

// ---- the report ----------------------------------------------------------------------------------------

ViewMediaDoctorReport ViewMediaDoctorEngine::buildReport(const QList<ViewDoctorCheck>& checks) {
    qint64 warnings = 0, criticals = 0;
    // Passed checks change neither count, so an empty list or one of passes alone scores 100 and
    // is healthy.
    for (const ViewDoctorCheck& check : checks) {
        if (check.severity == ViewDoctorSeverity::warning) ++warnings;
        if (check.severity == ViewDoctorSeverity::critical) ++criticals;
    }
    ViewMediaDoctorReport report;
    // Two warnings and one critical finding give 100 - 20 - 30 = 50. Four critical findings would
    // give -20, which is raised to 0.
    report.score = std::clamp<qint64>(100 - kWarningPenalty * warnings - kCriticalPenalty * criticals, 0, 100);
    // The worst finding decides: a single critical one still scores 70, yet the status is
    // critical.
    report.status = criticals > 0  ? QStringLiteral("critical")
                    : warnings > 0 ? QStringLiteral("warning")
                                   : QStringLiteral("healthy");
    // Warnings alone leave this true; one critical finding is enough to make it false.
    report.ok = report.status != u"critical";
    report.app = QStringLiteral("Lensmere");
    report.summary = QStringLiteral("Lensmere Doctor: ") + report.status.toUpper() + QStringLiteral(" (") +
                     QString::number(report.score) + QStringLiteral("/100, ") + QString::number(checks.size()) +
                     QStringLiteral(" checks)");
    report.checks = checks;
    return report;
}

ViewMediaDoctorReport ViewMediaDoctorEngine::runPreflight(const std::optional<QString>& targetPath) const {
    // The elements of a braced list are evaluated from left to right, so the probes run in the
    // order in which they are reported.
    QList<ViewDoctorCheck> checks{checkMetalGPU(), checkImageIOCodecs(), checkDisplayColorSpace()};
    // An empty path still counts as given and is reported as a file that does not exist; only no
    // value at all skips this check.
    if (targetPath) checks.append(checkTargetImage(*targetPath));
    return buildReport(checks);
}
