// Writes a folder of camera-like JPEGs for the benchmarks: smooth colour structure under sensor-like
// noise (so the entropy coder works as hard as on real photos), quality 90, every fourth frame
// tagged orientation 6. The Exif camera fields are added afterwards by the benchmark script.
//   make_photos <folder> <count> <width> <height>
//   make_photos <folder> <count> <width> <height> --scenes
// With --scenes every frame shows a scene of its own (a random low-frequency field, so no two look
// alike), except the planted duplicates: each tenth frame is a near-duplicate of the one before it
// (the same scene shifted by 0.4 % of the width, 5 levels brighter, other sensor noise), and frames 25, 75,
// 125 … are exact copies of the frame before them. The groups are listed, one per line, in
// "planted.txt" in the folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>
#include <vips/vips8>

using vips::VImage;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: make_photos <folder> <count> <width> <height>\n");
        return 2;
    }
    if (VIPS_INIT(argv[0])) return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const bool scenes = argc > 5 && std::strcmp(argv[5], "--scenes") == 0;
    QDir().mkpath(folder);
    const auto nameOf = [&](int i) { return QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QChar('0')); };

    // Frame numbers count from 0 here, names from 1: frame 9 is IMG_0010.jpg.
    const auto nearDuplicate = [](int i) { return i % 10 == 9; };
    const auto exactCopy = [](int i) { return i % 50 == 24; };
    const auto sceneOf = [&](int i) { return (nearDuplicate(i) || exactCopy(i)) ? i - 1 : i; };
    const auto makeScene = [&](int i) {
        const QString path = QDir(folder).filePath(nameOf(i));
        if (QFileInfo::exists(path)) return;
        const int scene = sceneOf(i);
        constexpr int margin = 32;
        // A random field of 16 × 11 control values per channel, smoothly enlarged past the frame
        // so that a shifted crop stays inside it.
        std::vector<VImage> bands;
        for (int band = 0; band < 3; ++band) {
            VImage field = VImage::gaussnoise(
                16, 11, VImage::option()->set("sigma", 1.0)->set("mean", 0.0)->set("seed", scene * 3 + band + 1));
            field = field.resize(
                double(width + 2 * margin) / 16,
                VImage::option()->set("vscale", double(height + 2 * margin) / 11)->set("kernel", VIPS_KERNEL_CUBIC));
            bands.push_back(field * 55 + 120);
        }
        // A shift of 0.4 % of the width (24 pixels across 6000), as between two frames of a burst.
        const int offset = nearDuplicate(i) ? margin + std::max(1, width / 250) : margin;
        VImage image = VImage::bandjoin(bands).extract_area(offset, offset, width, height);
        if (nearDuplicate(i)) image = image + 5;
        const int noiseSeed = exactCopy(i) ? i - 1 : i;
        VImage noise = VImage::gaussnoise(
            width, height, VImage::option()->set("sigma", 18.0)->set("mean", 0.0)->set("seed", noiseSeed + 1000));
        image = (image + noise).cast(VIPS_FORMAT_UCHAR);
        image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        if (scene % 4 == 1) image.set("orientation", 6);
        image.jpegsave(path.toLocal8Bit().constData(), VImage::option()->set("Q", 90));
    };

    const auto make = [&](int i) {
        if (scenes) return makeScene(i);
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QChar('0')));
        if (QFileInfo::exists(path)) return;
        VImage xyz = VImage::xyz(width, height);
        VImage x = xyz.extract_band(0);
        VImage y = xyz.extract_band(1);
        const double phase = i * 0.37;
        VImage r = (x * (6.2831 / width) + phase).sin() * 70 + 120;
        VImage g = (y * (6.2831 / height) * 1.5 - phase).cos() * 60 + 110;
        VImage b = ((x + y) * (6.2831 / (width + height)) * 3 + phase).sin() * 50 + 100;
        VImage noise =
            VImage::gaussnoise(width, height, VImage::option()->set("sigma", 18.0)->set("mean", 0.0)->set("seed", i));
        VImage image = VImage::bandjoin({r + noise, g + noise, b + noise}).cast(VIPS_FORMAT_UCHAR);
        image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        if (i % 4 == 1) image.set("orientation", 6);
        image.jpegsave(path.toLocal8Bit().constData(), VImage::option()->set("Q", 90));
    };

    std::vector<std::thread> workers;
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                make(i);
        });
    }
    for (auto& worker : workers)
        worker.join();
    if (scenes) {
        QFile planted(QDir(folder).filePath("planted.txt"));
        if (planted.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int i = 1; i < count; ++i) {
                if (nearDuplicate(i) || exactCopy(i))
                    planted.write(
                        (nameOf(i - 1) + ' ' + nameOf(i) + (exactCopy(i) ? " exact" : " near") + '\n').toUtf8());
            }
        }
    }
    vips_shutdown();
    return 0;
}
