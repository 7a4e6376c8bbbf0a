// Times the markup renderer on the editor's preview: 50 items of every drawing tool (redactions,
// heals, loupes, spotlights, labels and badges included) flattened onto an 1800 × 1200 image, as
// the editor does after each markup change. Google Benchmark; reports the median.
//   bench_annotations [--write out.png] [benchmark options]
// With --write, the rendered preview is also saved for a person to look at.
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cstring>

namespace {

QImage preview() {
    QImage image(1800, 1200, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1800, 1200);
    gradient.setColorAt(0, QColor(40, 90, 140));
    gradient.setColorAt(1, QColor(220, 180, 120));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(5);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)), 120));
        painter.drawEllipse(QPointF(random.bounded(1800), random.bounded(1200)), random.bounded(90),
                            random.bounded(90));
    }
    return image;
}

QList<AnnotationItem> fiftyItems() {
    QList<AnnotationItem> items;
    QRandomGenerator random(11);
    const auto tools = allCases<AnnotationTool>();
    for (int i = 0; i < 50; ++i) {
        AnnotationItem item;
        item.id = QUuid::createUuid();
        item.tool = tools[size_t(1 + i % (tools.size() - 1))];  // every tool but select, in turn
        const double x = 0.05 + random.bounded(0.8), y = 0.05 + random.bounded(0.8);
        item.start = {x, y};
        item.end = {x + 0.05 + random.bounded(0.1), y + 0.05 + random.bounded(0.1)};
        // Heals cover blemishes, and loupes are dragged out to a radius of 60 to 150 pixels.
        if (item.tool == AnnotationTool::spotHeal) item.end = {x + 0.02, y + 0.02};
        if (item.tool == AnnotationTool::magnifier) item.end = {x + 0.033 + random.bounded(0.05), y};
        if (item.tool == AnnotationTool::freehand)
            item.points = {{x, y}, {x + 0.03, y + 0.05}, {x + 0.08, y + 0.02}, {x + 0.12, y + 0.09}};
        item.color = RGBAColor::palette[size_t(i) % RGBAColor::palette.size()];
        item.lineWidth = 4;
        item.text = QStringLiteral("Label %1").arg(i);
        item.stepIndex = i;
        item.redactStrength = 0.6;
        items.append(item);
    }
    return items;
}

void BM_RenderFiftyItemsOnPreview(benchmark::State& state) {
    const QImage base = preview();
    const QList<AnnotationItem> items = fiftyItems();
    const AnnotationRenderer renderer;
    for (auto _ : state) {
        QImage result = renderer.render(items, base, items.first().id);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RenderFiftyItemsOnPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same fifty positions, all drawn with one tool: where the time of the mixed list goes.
void BM_RenderFiftyOfOneTool(benchmark::State& state) {
    const QImage base = preview();
    QList<AnnotationItem> items = fiftyItems();
    const AnnotationTool tool = allCases<AnnotationTool>()[size_t(state.range(0))];
    for (AnnotationItem& item : items) {
        item.tool = tool;
        if (tool == AnnotationTool::freehand)
            item.points = {item.start, {item.start.x + 0.03, item.start.y + 0.05}, item.end};
        if (tool == AnnotationTool::spotHeal) item.end = {item.start.x + 0.02, item.start.y + 0.02};
        if (tool == AnnotationTool::magnifier) item.end = {item.start.x + 0.05, item.start.y};
    }
    state.SetLabel(rawValue(tool).toStdString());
    const AnnotationRenderer renderer;
    for (auto _ : state) {
        QImage result = renderer.render(items, base);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RenderFiftyOfOneTool)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0) {
            const QList<AnnotationItem> items = fiftyItems();
            AnnotationRenderer().render(items, preview(), items.first().id).save(QString::fromLocal8Bit(argv[i + 1]));
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
