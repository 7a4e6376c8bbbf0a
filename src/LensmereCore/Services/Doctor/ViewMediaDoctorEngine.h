#pragma once
// A health check of the machine's media support: the graphics device, the image decoders the
// decoder chain really has (libvips' loaders, libheif's HEVC decoder, libraw), the display, and —
// when asked — one target image file, scored into one report. Each finding is a ViewDoctorCheck;
// the report adds a score (100 − 10 per warning − 30 per critical, within 0…100), a status word
// and a summary line.
//
// What is probed here: the graphics device is the best Vulkan device the system's loader offers
// (a CPU-only software device does not count), opened at run time and released at once; image
// rendering itself always runs on the CPU (libvips and the project's kernels), and no text claims
// otherwise. The display is that of a running QGuiApplication on a real windowing platform; the
// command-line program has none and reports a headless session.
// Ownership: no state. Threading: safe from any thread. Failure: nothing throws; every problem
// becomes a check with its severity.
#include "LensmereCore/Models/ViewMediaDoctorReport.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

class ViewMediaDoctorEngine {
public:
    struct GraphicsDevice {
        QString name;
        bool unifiedMemory = false;   // an integrated GPU sharing the system's memory
        quint64 workingSetBytes = 0;  // the largest device-local memory heap
    };
    struct DecoderInventory {
        int total = 0;          // file decoders: libvips loaders, plus libraw
        QSet<QString> present;  // of the labels JPEG, PNG, HEIC, WebP, TIFF, DNG/RAW
        bool pdf = false;       // libvips reads PDF documents
    };
    struct Display {
        int screenCount = 0;
        QString name;  // the main screen's name
    };

    ViewMediaDoctorReport runPreflight(const std::optional<QString>& targetPath = std::nullopt) const;

    ViewDoctorCheck checkMetalGPU() const;
    ViewDoctorCheck checkImageIOCodecs() const;
    ViewDoctorCheck checkDisplayColorSpace() const;
    ViewDoctorCheck checkTargetImage(const QString& path) const;

    static ViewMediaDoctorReport buildReport(const QList<ViewDoctorCheck>& checks);
    // "PNG", "JPEG", "GIF", "WebP", "TIFF", "HEIC", "AVIF" or "PDF" from a file's first bytes.
    static std::optional<QString> detectMagicFormat(const QByteArray& bytes);
    // Up to `count` bytes from the start of the file; empty when it cannot be opened or read.
    static QByteArray readLeadingBytes(const QString& path, int count);
    // An empty extension always matches; a format without a table entry matches every extension.
    static bool extensionMatchesMagic(const QString& ext, const QString& magic);

    // The probes and the checks made from what they found, apart so either can be tested.
    static std::optional<GraphicsDevice> probeGraphicsDevice();
    static ViewDoctorCheck graphicsDeviceCheck(const std::optional<GraphicsDevice>& device);
    static DecoderInventory probeDecoders();
    static ViewDoctorCheck decoderCheck(const DecoderInventory& decoders);
    static std::optional<Display> probeDisplay();
    static ViewDoctorCheck displayCheck(const std::optional<Display>& display);
};
