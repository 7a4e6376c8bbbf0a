// The agent's parts, each figure beside its floor, in one run:
//   loop      a 14-step tool loop against a loopback model that calls a tool every step
//             vs the same 14 HTTP exchanges (the very bodies the loop sent) made back to back
//   snapshot  the snapshot program on a page of 5,000 elements in a real web engine page
//             vs a bare document.querySelectorAll('*') walk in the same page
//   print     the feature print of a 24-megapixel image vs OpenCV's perceptual hash of its pixels alone
// Medians of BENCH_RUNS (default 5) paired repetitions; one line per figure. Needs an X display (the run
// script starts Xvfb).
#include "KestKit/AI/KestAgentChatEngine.h"
#include "KestKit/AI/KestVisionServices.h"
#include "KestKit/AI/KestWebPageAgentBridge.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "support/BenchMeasures.h"
#include "support/LoopbackHttpStub.h"

#include <unistd.h>
#include <QApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <opencv2/img_hash.hpp>

namespace {

// The ratio is ours over floor, so 6 ms against a floor of 4 ms prints 1.50, and a value below 1
// means the kit's part was faster than its floor.
void line(const char* name, double ours, double floor, const char* floorName) {
    std::printf("%-9s %9.3f ms   %-36s %9.3f ms   ratio %.2f\n", name, ours, floorName, floor, ours / floor);
}

// Makes an asynchronous script call look synchronous: the callback stores the value and raises a
// flag while this thread keeps pumping events. The value passes through QVariant::toString, which
// gives an empty string for a script object, so the scripts written here return String(...) or
// JSON.stringify(...).
QString evaluate(QWebEnginePage& page, const QString& script) {
    QString result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    bench::pumpUntil([&] { return done; }, 60000);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Chromium refuses to start as root with its sandbox on. The flag is appended so that flags
    // already in the environment survive, and it has to be set before the web engine starts.
    if (geteuid() == 0) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    // Qt WebEngine needs shared OpenGL contexts, and this attribute takes effect only if it is set
    // before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir scratch;

    // loop
    {
        LoopbackHttpStub model;
        // This reply holds a tool call and no final text, so the step limit of 14 passed to
        // runAgentLoop is what ends the loop.
        const QByteArray callsATool =
            R"({"choices":[{"message":{"role":"assistant","content":"","tool_calls":[{"id":"call","type":"function","function":{"name":"read_page","arguments":"{\"mode\":\"all\"}"}}]}}]})";
        model.serve({200, "OK", "application/json", callsATool, {}});
        QNetworkAccessManager network;
        auto session = std::make_shared<KestAIHTTPSession>(&network);
        KestCreditsAccountManager manager(scratch.filePath("account"), std::nullopt, std::nullopt);
        const KestAgentChatEngine engine(session, manager);
        const KestAIConfig config(KestAIProvider::openAI, model.origin() + "/v1/chat/completions", QStringLiteral("m"));
        const QList<KestAgentToolDefinition> tools{
            KestAgentToolDefinition("read_page", "Reads the page.", {{"type", AnySendableValue::string("object")}})};
        // Built once, outside the timed code, so that a tool call costs almost nothing and the
        // loop figure is left with the engine's work and the HTTP exchanges.
        const QString pageText = QString(1500, QLatin1Char('p'));
        const auto loop = [&] {
            engine.runAgentLoop(
                "You are a browsing agent.", {}, "Find the price.", tools, config, QStringLiteral("sk-bench"), 14,
                [](const KestAgentStepRecord&) {},
                [&](const KestAgentToolCall&) {
                    return KestAgentToolResult{true, pageText, false};
                });
        };
        loop();  // warm: connections, and the bodies to replay
        // Copies the bodies recorded in the warm-up run. This has to happen before the
        // measurement, whose own runs of the loop send further requests to the same stub.
        QList<KestAIHTTPSession::Request> exchanges;
        for (const LoopbackHttpStub::Request& sent : model.requests()) {
            KestAIHTTPSession::Request request;
            request.method = "POST";
            request.url = model.url("/v1/chat/completions");
            request.timeoutMs = 90000;
            request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer sk-bench"}};
            request.body = sent.body;
            exchanges.append(request);
        }
        // Both sides send through the same session to the same stub, so what separates them is the
        // engine's work around the exchanges.
        const auto [ours, floor] = bench::pairedMedianMs(loop, [&] {
            for (const KestAIHTTPSession::Request& request : exchanges)
                session->send(request, KestAIClient::maxWholeReplyBytes);
        });
        line("loop", ours, floor, "14 exchanges back to back");
    }

    // snapshot
    {
        // Destruction runs in reverse order: the page goes before the profile it uses and before
        // the view that is its parent. A parent destroyed first would try to delete this stack
        // object.
        QWebEngineProfile profile;
        QWebEngineView view;
        QWebEnginePage page(&profile, &view);
        view.setPage(&page);
        view.resize(1200, 900);
        view.show();
        QString html = QStringLiteral("<title>Shop</title><main>");
        // Each row adds five elements (div, span, a, button, input), so 1,000 rows give 5,000. The
        // parser's html, head and body plus title and main bring the count to 5,005.
        for (int i = 0; i < 1000; ++i)
            html += QStringLiteral(
                        "<div class=row><span>Item %1</span><a href='#%1'>Details</a><button>Add %1</button>"
                        "<input placeholder='Qty %1'></div>")
                        .arg(i);
        html += QStringLiteral("</main>");
        bool loaded = false;
        // Connected before setHtml, which loads asynchronously, so the signal cannot be missed.
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
        page.setHtml(html, QUrl(QStringLiteral("https://bench.test/")));
        bench::pumpUntil([&] { return loaded; }, 60000);
        const QString elements = evaluate(page, QStringLiteral("String(document.querySelectorAll('*').length)"));
        const QString snapshot = KestWebPageAgentBridge::snapshotScript(200, 16000, QStringLiteral("all"), false);
        // Reading every tagName makes the walk touch each element instead of only building the
        // list, and the sum is returned so that the work has a result.
        const QString walk = QStringLiteral(
            "(function(){var all=document.querySelectorAll('*'),n=0;for(var "
            "i=0;i<all.length;i++)n+=all[i].tagName.length;"
            "return JSON.stringify({n:n});})()");
        // One untimed run of each script keeps first-run costs out of the medians.
        evaluate(page, snapshot);
        evaluate(page, walk);
        // Both timings include the trip to the page's process and back, so when the snapshot is
        // the slower one the printed ratio is smaller than that of the scripts alone.
        const auto [ours, floor] =
            bench::pairedMedianMs([&] { evaluate(page, snapshot); }, [&] { evaluate(page, walk); });
        line("snapshot", ours, floor, qPrintable(QStringLiteral("querySelectorAll('*') of %1").arg(elements)));
    }

    // print
    {
        QImage image(6000, 4000, QImage::Format_RGBA8888_Premultiplied);
        {
            // The inner scope ends the painter before the pixels are handed to OpenCV.
            QPainter painter(&image);
            QLinearGradient ground(0, 0, 6000, 4000);
            ground.setColorAt(0, QColor(20, 60, 120));
            ground.setColorAt(1, QColor(240, 200, 90));
            painter.fillRect(image.rect(), ground);
            // The moduli are the image size less the 200-pixel side, so each square lies wholly
            // inside. For i = 8, x is 5864 % 5800 = 64 and y is 3016.
            for (int i = 0; i < 200; ++i)
                painter.fillRect((i * 733) % 5800, (i * 377) % 3800, 200, 200, QColor::fromHsv(i % 360, 180, 220));
        }
        // The matrix wraps the image's own buffer without copying it, so the image must outlive it
        // and stay unmodified. Rows come first, hence height before width, and bytesPerLine gives
        // the true row stride.
        const cv::Mat pixels(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::Mat hash;
        const auto [ours, floor] = bench::pairedMedianMs([&] { KestVisionServices::featurePrint(image); },
                                                         [&] { cv::img_hash::pHash(pixels, hash); });
        line("print", ours, floor, "pHash of the 24-MP pixels");
    }
    return 0;
}
