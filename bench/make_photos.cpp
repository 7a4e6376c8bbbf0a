// Writes a folder of camera-like JPEGs for the benchmarks: smooth colour structure under sensor-like
// noise (so the entropy coder works as hard as on real photos), quality 90, every fourth frame
// tagged orientation 6. The Exif camera fields are added afterwards by the benchmark script.
//   make_photos <folder> <count> <width> <height>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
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
    QDir().mkpath(folder);

    const auto make = [&](int i) {
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QChar('0')));
        if (QFileInfo::exists(path)) return;
        VImage xyz = VImage::xyz(width, height);
        VImage x = xyz.extract_band(0);
        VImage y = xyz.extract_band(1);
        const double phase = i * 0.37;
        VImage r = (x * (6.2831 / width) + phase).sin() * 70 + 120;
        VImage g = (y * (6.2831 / height) * 1.5 - phase).cos() * 60 + 110;
        VImage b = ((x + y) * (6.2831 / (width + height)) * 3 + phase).sin() * 50 + 100;
        VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 18.0)->set("mean", 0.0)->set("seed", i));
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
            for (int i = next++; i < count; i = next++) make(i);
        });
    }
    for (auto& worker : workers) worker.join();
    vips_shutdown();
    return 0;
}
