// The feedback road and the version viewer, each beside its floor, in one run:
//   body      the multipart body of 5 × 5 MiB screenshots       vs one memcpy of the same bytes
//   post      posting that report to a loopback stub            vs curl -F posting the same five files to it
//   paste     a 24-megapixel clipboard image as a screenshot    vs its PNG encoding alone
//   reload    five viewers reloading five 2 MiB logs at once: the longest gap of a 2-ms main-thread timer
// Medians of BENCH_RUNS (default 5) repetitions; prints one line per figure.
#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Design/KestVersionAndLogsView.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "KestKit/UI/KestKitServices.h"
#include "support/BenchMeasures.h"
#include "support/LoopbackHttpStub.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::pairedMedianMs;
using bench::runs;

// Holds the image in memory in place of the system clipboard, so the paste figure does not depend
// on a desktop session. Text is dropped on writing and empty on reading, which leaves the image as
// the only content to find.
class ImageClipboard final : public ClipboardService {
public:
    void setImage(const QImage& i) override { image_ = i; }
    void setText(const QString&) override {}
    QImage image() const override { return image_; }
    QString text() const override { return {}; }
    QImage image_;
};

// The ratio is our time over the floor's: 30 ms against 20 ms prints 1.50, and 1.00 means no
// overhead.
void line(const char* name, double ours, double floor, const char* floorName) {
    std::printf("%-7s %9.2f ms   %-26s %9.2f ms   ratio %.2f\n", name, ours, floorName, floor, ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen in the environment is kept, and offscreen is the fallback. This must
    // happen before the application object is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;

    // Five screenshots of 5 MiB of noise.
    QList<KestFeedbackScreenshot> shots;
    for (int i = 0; i < 5; ++i) {
        // The bytes can start uninitialized because the next line overwrites them. It fills whole
        // 32-bit words, so the size must be a multiple of four: 5 MiB is exactly 1,310,720 words.
        QByteArray data(KestFeedbackService::maxScreenshotBytes, Qt::Uninitialized);
        // Seeding with the index makes each screenshot different but the same from run to run.
        QRandomGenerator(i).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        const QString name = QStringLiteral("shot-%1.png").arg(i);
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        // The same bytes exist twice: on disk for curl to upload, and in memory for the feedback
        // service. The file is flushed and closed when it leaves scope at the end of the pass.
        file.write(data);
        shots.push_back({QUuid::createUuid(), name, QStringLiteral("image/png"), data});
    }
    KestFeedbackSubmission note;
    note.appName = QStringLiteral("Lensmere");
    note.version = {QStringLiteral("1.4.2"), QStringLiteral("87")};
    note.email = QStringLiteral("ada@example.com");
    note.subject = QStringLiteral("Benchmark");
    note.message = QStringLiteral("Five large screenshots.");
    note.screenshots = shots;
    // The fields and the boundary are prepared once, outside the timed part, so the body figure
    // covers assembly alone.
    const auto fields = KestFeedbackService::formFields(note);
    const QString boundary = KestFeedbackService::makeBoundary();

    // body
    qint64 total = 0;
    // Counts only the image bytes, 5 × 5,242,880 = 26,214,400. The multipart body adds its headers
    // and fields, so a smaller result means data was lost, and the run aborts.
    for (const auto& s : shots)
        total += s.data.size();
    const auto [body, copy] = pairedMedianMs(
        [&] {
            const QByteArray b = KestFeedbackService::buildMultipartBody(boundary, fields, shots);
            if (b.size() < total) std::abort();
        },
        [&] {
            // Into fresh memory, as the body is: the page faults are part of both.
            const std::unique_ptr<char[]> fresh(new char[size_t(total)]);
            char* at = fresh.get();
            for (const auto& s : shots) {
                std::memcpy(at, s.data.constData(), size_t(s.data.size()));
                at += s.data.size();
            }
            if (fresh[size_t(total) - 1] == 1) std::abort();
        });
    line("body", body, copy, "memcpy of the same bytes");

    // post
    LoopbackHttpStub stub;
    // Both sides of the comparison get this same canned answer.
    stub.serve({201, "Created", "application/json", R"({"reference_code":"B","attachments_count":5})", {}});
    note.baseURL = stub.origin();
    // One manager serves all repetitions, while curl is a new process each time, so curl's figure
    // includes its start-up.
    QNetworkAccessManager session;
    QStringList curlArguments{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    for (const auto& s : shots)
        curlArguments << QStringLiteral("-F")
                      << QStringLiteral("screenshots[]=@%1;type=image/png").arg(folder.filePath(s.filename));
    curlArguments << stub.url(QStringLiteral("/api/v1/feedback")).toString();
    const auto [post, curl] =
        pairedMedianMs([&] { KestFeedbackService::submit(note, session); },
                       [&] {
                           QProcess process;
                           QEventLoop loop;
                           // Connected before the start, so the exit cannot be missed. The loop is
                           // entered only if curl started, because a process that fails to start
                           // never emits finished and the loop would not end.
                           QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
                           process.start(QStringLiteral("curl"), curlArguments);
                           // The stub answers from this loop.
                           if (process.waitForStarted(10000)) loop.exec();
                       });
    line("post", post, curl, "curl -F, same five files");

    // paste
    QImage photo(6000, 4000, QImage::Format_RGB32);
    // The mask wraps each channel into 0 to 255. At x = 40, y = 100, red is 280 & 255 = 24, green
    // is 300 & 255 = 44 and blue is (76 × 5) & 255 = 124.
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
    }
    ImageClipboard clipboard;
    // QImage shares its pixels implicitly, so handing the picture over here and reading it back in
    // the timed part copies no pixel data.
    clipboard.setImage(photo);
    const auto [paste, encode] = pairedMedianMs(
        [&] {
            if (!KestFeedbackService::readScreenshotFromPasteboard(clipboard)) std::abort();
        },
        [&] {
            // The PNG goes to a new memory buffer each time, which keeps disk speed out of the
            // floor.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
        });
    line("paste", paste, encode, "PNG encoding alone");

    // reload: five viewers over five 2 MiB logs, read through the program's scheduler.
    QtScheduler scheduler;
    // Each set points to its logger and to the scheduler, and each viewer is built on its set.
    // Declared in this order, they are destroyed in reverse, users first. The unique_ptr elements
    // keep the addresses stable while the vectors grow.
    std::vector<std::unique_ptr<KestAppLogger>> loggers;
    std::vector<std::unique_ptr<KestKitServices>> sets;
    std::vector<std::unique_ptr<KestVersionLogsViewState>> viewers;
    for (int i = 0; i < 5; ++i) {
        loggers.push_back(std::make_unique<KestAppLogger>(
            QStringLiteral("Bench%1").arg(i), folder.filePath(QStringLiteral("logs%1").arg(i)), 4 << 20, 1, [] {
                return KestAppVersion{"1.4.2", "87"};
            }));
        // Lines are added until the file on disk reaches 2,097,152 bytes. A new QFileInfo each
        // time avoids a cached size.
        for (int n = 0; QFileInfo(loggers.back()->currentLogFileURL()).size() < (2 << 20); ++n)
            loggers.back()->info(QStringLiteral("Opened IMG_%1.CR3 in 42 ms with the raw preview").arg(n),
                                 QStringLiteral("decode"));
        auto set = std::make_unique<KestKitServices>();
        set->scheduler = &scheduler;
        set->logger = loggers.back().get();
        set->releaseLogFolders = {folder.filePath(QStringLiteral("none"))};
        viewers.push_back(std::make_unique<KestVersionLogsViewState>(*set));
        // Moving the pointer transfers ownership but leaves the set where it is, so the viewer
        // just built on it stays valid.
        sets.push_back(std::move(set));
    }
    std::vector<double> gaps;
    for (int r = 0; r < runs(); ++r) {
        int pending = 0;
        QEventLoop loop;
        std::vector<QMetaObject::Connection> connections;
        for (auto& viewer : viewers) {
            ++pending;
            // Each viewer's signal takes one off the count, and the fifth ends the loop. That
            // signal has to arrive while the loop is running, since quit() before exec() has no
            // effect.
            connections.push_back(QObject::connect(viewer.get(), &KestVersionLogsViewState::entriesChanged, &loop, [&] {
                if (--pending == 0) loop.quit();
            }));
        }
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        // The clock starts before the reloads are requested, so main-thread time spent inside the
        // reloadAll() calls counts towards the first gap.
        clock.start();
        beat.start(2);
        for (auto& viewer : viewers)
            viewer->reloadAll();
        loop.exec();
        // The stretch after the last beat is counted too; otherwise a stall just before the loop
        // ended would go unseen.
        longest = std::max(longest, clock.nsecsElapsed() - last);
        // The timer's own 2 ms interval is subtracted: a longest gap of 9 ms is recorded as 7.
        gaps.push_back(longest / 1e6 - 2);
        // The viewers live on into the next round, while these lambdas refer to this round's
        // counter and loop, so the connections end here.
        for (auto& c : connections)
            QObject::disconnect(c);
    }
    std::printf("reload  longest main-thread gap %.2f ms while five viewers read five 2 MiB logs (limit 16 ms)\n",
                median(gaps));
    // Called while the viewers, loggers and folder still exist, since they are destroyed only on
    // return.
    scheduler.waitForDetached();
    return 0;
}
