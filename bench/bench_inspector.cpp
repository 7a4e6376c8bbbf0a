// Times the Adjust tab's sliders as the window drives them: from a slider's new value (the tab controller's
// setSlider, what the slider row reports on every tick) until the stage's picture (`renderedDisplayImage`) is
// replaced, on the 1800-pixel preview base of one photo, beside the render engine alone on the same base and
// edit, interleaved run by run so load spreads evenly.
//   bench_inspector sliders <photo> [runs]   per slider: median ms of ours and of the engine, and their ratio
//                                            (tone and colour sliders, the table's strength over a 33³ table,
//                                            then clarity, sharpness, noise reduction, vignette and grain), and
//                                            the view model's refreshPreview alone on the same edit
//   bench_inspector drag <photo> [ticks]     a 30-value drag's undo steps, and the resident size over `ticks`
//                                            values of one long drag (after 100 values, at the end, and the peak)
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Inspector/AdjustTabController.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::statusKilobytes;
using bench::timeMs;

// The editor with the photo open and the Adjust tab's controller over it, counting the stage's pictures.
struct Editor : bench::BenchEditor {
    AdjustTabController tab;
    int pictures = 0;
    explicit Editor(const QString& photo) {
        vm->openURLs({photo});
        settle(3, 4);
        tab.setViewModel(vm.get());
        QObject::connect(vm.get(), &EditorViewModel::renderedDisplayImageChanged, &tab, [this] { ++pictures; });
    }
};

// A 33³ table that warms the picture a little, so the strength slider has real work.
QString writeCube(const QString& folder) {
    const QString path = folder + "/warm33.cube";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray text = "TITLE \"Warm 33\"\nLUT_3D_SIZE 33\n";
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r)
                text += QByteArray::number(std::min(1.0, r / 32.0 * 1.05), 'f', 6) + ' ' +
                        QByteArray::number(g / 32.0, 'f', 6) + ' ' + QByteArray::number(b / 32.0 * 0.95, 'f', 6) + '\n';
    file.write(text);
    return path;
}

struct Slider {
    const char* key;
    double low, high;  // the two values a run moves between, so every tick is a real change
    bool detail;
};

int slidersRun(const QString& photo, int runs) {
    QTemporaryDir scratch;
    const QString cube = writeCube(scratch.path());
    Editor e(photo);
    if (!e.vm->hasImage()) {
        std::fprintf(stderr, "no preview was published\n");
        return 1;
    }
    const QImage base = e.vm->previewBaseCG();
    std::printf("preview base %dx%d, %d runs each\n", base.width(), base.height(), runs);
    const Slider sliders[] = {
        {"exposure", 0.3, 0.35, false},
        {"brightness", 0.1, 0.12, false},
        {"contrast", 1.1, 1.15, false},
        {"highlights", 0.8, 0.85, false},
        {"shadows", 0.2, 0.25, false},
        {"saturation", 1.2, 1.25, false},
        {"vibrance", 0.3, 0.35, false},
        {"warmth", 0.2, 0.25, false},
        {"tint", 0.1, 0.15, false},
        {"gamma", 1.1, 1.15, false},
        {"customLUTIntensity", 0.6, 0.65, false},
        {"clarity", 0.5, 0.55, true},
        {"sharpness", 0.6, 0.65, true},
        {"noiseReduction", 0.4, 0.45, true},
        {"vignette", 0.6, 0.65, true},
        {"grain", 0.3, 0.35, true},
    };
    ImageRenderEngine engine;
    int failures = 0;
    for (const Slider& s : sliders) {
        const QString key = QString::fromLatin1(s.key);
        EditAdjustments start;
        if (key == QLatin1String("customLUTIntensity")) start.customLUTPath = cube;
        e.vm->setAdjustments(start);
        e.vm->refreshPreview();
        e.tab.beginSliderDrag(key);
        std::vector<double> ours, alone, chain;
        const int picturesBefore = e.pictures;
        for (int i = 0; i < runs + 2; ++i) {  // the first two warm the caches and are not counted
            const double v = (i % 2) ? s.high : s.low;
            const double oursMs = timeMs([&] { e.tab.setSlider(key, v); });
            const EditAdjustments same = e.vm->adjustments();
            const double aloneMs = timeMs([&] {
                const QImage out = engine.render(base, same, true);
                if (out.isNull()) ++failures;
            });
            // The view model's chain alone on the same edit: what the tab adds is the rest.
            const double chainMs = timeMs([&] { e.vm->refreshPreview(); });
            if (i >= 2) {
                ours.push_back(oursMs);
                alone.push_back(aloneMs);
                chain.push_back(chainMs);
            }
        }
        if (e.pictures - picturesBefore != 2 * (runs + 2)) {
            std::fprintf(stderr, "%s: %d values gave %d pictures\n", s.key, runs + 2,
                         e.pictures - picturesBefore - (runs + 2));
            ++failures;
        }
        const double o = median(ours), a = median(alone), c = median(chain);
        std::printf(
            "%-20s %-6s ours %7.2f ms  engine %7.2f ms  ratio %.2f  refreshPreview alone %7.2f ms  "
            "(target <= %d ms, ratio <= 1.15)\n",
            s.key, s.detail ? "detail" : "tone", o, a, a > 0 ? o / a : 0.0, c, s.detail ? 40 : 16);
    }
    return failures ? 1 : 0;
}

int dragRun(const QString& photo, int ticks) {
    Editor e(photo);
    if (!e.vm->hasImage()) return 1;
    const auto before = e.vm->undoStack().size();
    e.tab.beginSliderDrag("exposure");
    for (int i = 1; i <= 30; ++i)
        e.tab.setSlider("exposure", 2.0 * i / 30);
    std::printf("30-value drag: %d undo step(s)\n", int(e.vm->undoStack().size() - before));

    e.tab.beginSliderDrag("clarity");
    long afterHundred = 0;
    for (int i = 1; i <= ticks; ++i) {
        e.tab.setSlider("clarity", 1.5 * (i % 97) / 96);
        if (i == 100) afterHundred = statusKilobytes("VmRSS:");
    }
    std::printf("%d ticks: resident %.1f MB after 100, %.1f MB at the end, peak %.1f MB; undo steps %d\n", ticks,
                afterHundred / 1024.0, statusKilobytes("VmRSS:") / 1024.0, statusKilobytes("VmHWM:") / 1024.0,
                int(e.vm->undoStack().size() - before));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "sliders") == 0)
        return slidersRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 25);
    if (argc >= 3 && std::strcmp(argv[1], "drag") == 0)
        return dragRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 1000);
    std::fprintf(stderr, "usage: bench_inspector sliders|drag <photo> [runs|ticks]\n");
    return 2;
}
