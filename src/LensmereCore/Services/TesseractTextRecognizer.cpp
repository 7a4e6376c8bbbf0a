/*
 * Turns an image into trimmed, non-empty lines of text with Tesseract, which is opened at run time
 * through a table of function pointers. recognizeLines borrows an engine from a process-wide pool,
 * feeds it opaque RGB pixels and a resolution, walks the text lines of the result and hands the
 * engine back. prepare starts loading an engine in the background, so that a later recognizeLines
 * with the same languages can pick it up instead of loading its own. The table must report itself
 * loaded before any Tesseract pointer in it is called, and an engine taken from the pool belongs
 * to one caller until it is given back.
 */
#include "LensmereCore/Services/TesseractTextRecognizer.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/DrawingSupport.h"
#include "LensmereCore/Services/RenderKernels/RenderPipeline.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <future>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

namespace {

// Tesseract's C interface, declared here so the program neither includes nor links the library.
struct TessBaseAPI;
struct TessResultIterator;
struct TessPageIterator;
constexpr int kPageSegAuto = 3;   // PSM_AUTO: the layout analysis the tesseract command uses
constexpr int kLevelTextLine = 2;  // RIL_TEXTLINE
constexpr int kLeptonicaSilent = 6;  // L_SEVERITY_NONE
// Also the fallback for any resolution outside the range, on either side: 0 and 5000 both become
// 70, not the nearer bound.
constexpr int kLeastCredibleDpi = 70;
constexpr int kMostCredibleDpi = 2400;

// Entry points resolved by name at run time. The signatures are written by hand and nothing checks
// them against the library, so a change here must match Tesseract's C interface exactly.
struct TesseractLibrary {
    TessBaseAPI* (*create)() = nullptr;
    void (*destroy)(TessBaseAPI*) = nullptr;
    int (*init)(TessBaseAPI*, const char*, const char*) = nullptr;
    int (*setVariable)(TessBaseAPI*, const char*, const char*) = nullptr;
    void (*setPageSegMode)(TessBaseAPI*, int) = nullptr;
    void (*setImage)(TessBaseAPI*, const unsigned char*, int, int, int, int) = nullptr;
    void (*setSourceResolution)(TessBaseAPI*, int) = nullptr;
    int (*recognize)(TessBaseAPI*, void*) = nullptr;
    TessResultIterator* (*iterator)(TessBaseAPI*) = nullptr;
    void (*deleteIterator)(TessResultIterator*) = nullptr;
    TessPageIterator* (*pageIterator)(TessResultIterator*) = nullptr;
    char* (*text)(const TessResultIterator*, int) = nullptr;
    int (*next)(TessPageIterator*, int) = nullptr;
    void (*deleteText)(const char*) = nullptr;
    void (*end)(TessBaseAPI*) = nullptr;
    void (*clear)(TessBaseAPI*) = nullptr;
    void (*clearAdaptiveClassifier)(TessBaseAPI*) = nullptr;
    // OpenMP, which tesseract brings along (none when it is built without it).
    int (*ompMaxThreads)() = nullptr;
    void (*ompSetThreads)(int) = nullptr;
    // True only when every Tesseract symbol was found; the OpenMP pointers do not count and may
    // stay null even then.
    bool loaded = false;
};

// Looks up one symbol and casts it to the type of the pointer it fills. The false result for a
// missing symbol lets a chain of && stop at the first gap.
template <typename F>
bool bind(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

// The static local makes the lookup run once, even when several threads arrive together; a failed
// load is remembered too and not tried again.
const TesseractLibrary& library() {
    static const TesseractLibrary loaded = [] {
        TesseractLibrary lib;
        void* handle = ::dlopen("libtesseract.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return lib;
        lib.loaded = bind(handle, "TessBaseAPICreate", lib.create) && bind(handle, "TessBaseAPIDelete", lib.destroy) &&
                     bind(handle, "TessBaseAPIInit3", lib.init) &&
                     bind(handle, "TessBaseAPISetVariable", lib.setVariable) &&
                     bind(handle, "TessBaseAPISetPageSegMode", lib.setPageSegMode) &&
                     bind(handle, "TessBaseAPISetImage", lib.setImage) &&
                     bind(handle, "TessBaseAPISetSourceResolution", lib.setSourceResolution) &&
                     bind(handle, "TessBaseAPIRecognize", lib.recognize) &&
                     bind(handle, "TessBaseAPIGetIterator", lib.iterator) &&
                     bind(handle, "TessResultIteratorDelete", lib.deleteIterator) &&
                     bind(handle, "TessResultIteratorGetPageIterator", lib.pageIterator) &&
                     bind(handle, "TessResultIteratorGetUTF8Text", lib.text) &&
                     bind(handle, "TessPageIteratorNext", lib.next) && bind(handle, "TessDeleteText", lib.deleteText) &&
                     bind(handle, "TessBaseAPIEnd", lib.end) && bind(handle, "TessBaseAPIClear", lib.clear) &&
                     bind(handle, "TessBaseAPIClearAdaptiveClassifier", lib.clearAdaptiveClassifier);
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so this must
        // follow the opening of Tesseract, which brings it in.
        if (void* openmp = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD)) {
            if (!bind(openmp, "omp_get_max_threads", lib.ompMaxThreads) ||
                !bind(openmp, "omp_set_num_threads", lib.ompSetThreads)) {
                // Both or neither: the thread count is changed only when it can also be read and
                // put back.
                lib.ompMaxThreads = nullptr;
                lib.ompSetThreads = nullptr;
            }
        }
        // Leptonica, under tesseract, prints its own complaints (boxes clipped at the image edge)
        // on standard error; they are not the program's output.
        if (void* leptonica = ::dlopen("liblept.so.5", RTLD_NOW | RTLD_NOLOAD)) {
            int (*setSeverity)(int) = nullptr;
            if (bind(leptonica, "setMsgSeverity", setSeverity)) setSeverity(kLeptonicaSilent);
        }
        return lib;  // the library stays loaded for the life of the process
    }();
    return loaded;
}

// The pixels tesseract reads: RGB over white (a transparent area reads as paper).
std::vector<unsigned char> rgbOverWhite(const QImage& canvas) {
    const size_t rowBytes = size_t(canvas.width()) * 3;
    std::vector<unsigned char> rgb(rowBytes * size_t(canvas.height()));
    constexpr int kRowsPerTask = 64;
    // Rounds up so that a last short band gets its own task: 130 rows give (130 + 63) / 64 = 3
    // tasks, the last with 2 rows. Tasks write separate rows, so they need no lock.
    const int tasks = (canvas.height() + kRowsPerTask - 1) / kRowsPerTask;
    RenderParallel::forEach(tasks, [&](int task, RenderScratch&) {
        for (int y = task * kRowsPerTask; y < std::min((task + 1) * kRowsPerTask, canvas.height()); ++y) {
            const uchar* p = canvas.constScanLine(y);
            unsigned char* out = rgb.data() + rowBytes * size_t(y);
            for (int x = 0; x < canvas.width(); ++x, p += 4) {
                // The colours are taken as premultiplied by alpha, so white only has to fill what
                // alpha leaves open: black at alpha 128 becomes 0 + 127 = 127, and an opaque pixel
                // is unchanged. The min keeps a channel larger than its alpha from wrapping past
                // 255.
                const int paper = 255 - p[3];
                *out++ = uchar(std::min(p[0] + paper, 255));
                *out++ = uchar(std::min(p[1] + paper, 255));
                *out++ = uchar(std::min(p[2] + paper, 255));
            }
        }
    });
    return rgb;
}

// Ready engines by language set. A warm-up runs as a std::async task whose future the pool keeps:
// a program that ends before using it waits for the load to finish rather than tearing tesseract
// down under a running thread.
class EnginePool {
public:
    static EnginePool& instance() {
        static EnginePool pool;
        return pool;
    }

    // Does nothing when an engine for these languages is idle or already on its way. A failed load
    // shows up only when take collects the result.
    void warmUp(const QString& languages) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!idle_[languages].empty() || warming_.count(languages)) return;
        warming_[languages] = std::async(std::launch::async, [languages] { return create(languages); });
    }

    // An initialised engine for the languages; throws KestError when none can be made.
    TessBaseAPI* take(const QString& languages) {
        // Declared outside the locked block so that the wait happens after the lock is released;
        // otherwise one slow load would stall every user of the pool.
        std::future<TessBaseAPI*> pending;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            std::vector<TessBaseAPI*>& ready = idle_[languages];
            if (!ready.empty()) {
                TessBaseAPI* engine = ready.back();
                ready.pop_back();
                return engine;
            }
            if (const auto found = warming_.find(languages); found != warming_.end()) {
                // Moving the future out makes this caller its sole owner. A second caller arriving
                // meanwhile finds no entry and creates its own engine.
                pending = std::move(found->second);
                warming_.erase(found);
            }
        }
        TessBaseAPI* engine = pending.valid() ? pending.get() : nullptr;
        // Reached with null when nothing was warming or the warm-up failed, so a failed warm-up
        // gets one more try here.
        if (!engine) engine = create(languages);
        if (!engine)
            throw KestError(QStringLiteral("Text recognition is unavailable: the tesseract language data for %1 "
                                           "(tesseract-ocr-eng, tesseract-ocr-tur) could not be loaded.")
                                .arg(languages));
        return engine;
    }

    void giveBack(const QString& languages, TessBaseAPI* engine) {
        const TesseractLibrary& tess = library();
        // What the last image taught the engine must not colour the next one's reading.
        tess.clear(engine);
        tess.clearAdaptiveClassifier(engine);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            std::vector<TessBaseAPI*>& ready = idle_[languages];
            // The limit holds for each language set, not for the whole pool: of three engines
            // returned with none idle, the third is destroyed, outside the lock.
            if (ready.size() < kMostIdleEngines) {
                ready.push_back(engine);
                return;
            }
        }
        destroy(engine);
    }

    static void destroy(TessBaseAPI* engine) {
        const TesseractLibrary& tess = library();
        tess.end(engine);
        tess.destroy(engine);
    }

private:
    static constexpr size_t kMostIdleEngines = 2;

    // Touches no member of the pool, so it runs without the lock, on a warm-up thread or the
    // caller's. Null means the library, the engine or its language data could not be had.
    static TessBaseAPI* create(const QString& languages) {
        const TesseractLibrary& tess = library();
        if (!tess.loaded) return nullptr;
        TessBaseAPI* engine = tess.create();
        if (!engine) return nullptr;
        // Tesseract's diagnostics (resolution guesses, empty pages) are not the program's output.
        tess.setVariable(engine, "debug_file", "/dev/null");
        const QByteArray codes = languages.toUtf8();
        if (tess.init(engine, nullptr, codes.constData()) != 0) {
            destroy(engine);
            return nullptr;
        }
        tess.setPageSegMode(engine, kPageSegAuto);
        return engine;
    }

    // Guards both maps; loading, clearing and destroying engines stay outside it.
    std::mutex lock_;
    // Keyed by the exact language string, so the same languages in another order count as a
    // different set.
    std::map<QString, std::vector<TessBaseAPI*>> idle_;
    std::map<QString, std::future<TessBaseAPI*>> warming_;
};

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString languages) : languages_(std::move(languages)) {}

void TesseractTextRecognizer::prepare() const {
    // A missing library is passed over silently here; recognizeLines is where it becomes an error.
    if (library().loaded) EnginePool::instance().warmUp(languages_);
}

QStringList TesseractTextRecognizer::recognizeLines(const QImage& image) const {
    QStringList lines;
    const QImage canvas = DrawingSupport::canvasFormat(image);
    // Checked before the library, so a null image gives an empty list even where Tesseract is not
    // installed.
    if (canvas.isNull()) return lines;

    const TesseractLibrary& tess = library();
    if (!tess.loaded)
        throw KestError(QStringLiteral("Text recognition is unavailable: the tesseract library (libtesseract5) "
                                       "could not be loaded."));
    EnginePool& pool = EnginePool::instance();
    TessBaseAPI* const engine = pool.take(languages_);
    const std::vector<unsigned char> rgb = rgbOverWhite(canvas);
    tess.setImage(engine, rgb.data(), canvas.width(), canvas.height(), 3, canvas.width() * 3);
    const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
    // Must follow setImage, since the resolution applies to the image now set. It comes from the
    // original image's dots per metre: 11811 * 0.0254 rounds to 300.
    tess.setSourceResolution(engine, dpi >= kLeastCredibleDpi && dpi <= kMostCredibleDpi ? dpi : kLeastCredibleDpi);
    // One thread, as the tesseract command runs: its OpenMP teams cost more time in hand-offs than
    // they save. The calling thread's own setting comes back afterwards.
    const int threads = tess.ompMaxThreads ? tess.ompMaxThreads() : 0;
    if (tess.ompSetThreads) tess.ompSetThreads(1);
    const int recognized = tess.recognize(engine, nullptr);
    if (tess.ompSetThreads && threads > 0) tess.ompSetThreads(threads);
    if (recognized != 0) {
        // The engine goes back before the throw, so a failed image does not cost the pool an
        // engine.
        pool.giveBack(languages_, engine);
        throw KestError(QStringLiteral("Text recognition failed on this image."));
    }

    if (TessResultIterator* results = tess.iterator(engine)) {
        TessPageIterator* page = tess.pageIterator(results);
        do {
            char* text = tess.text(results, kLevelTextLine);
            // In a do-while, continue jumps to the condition, so a line without text still
            // advances the iterator.
            if (!text) continue;
            const QString line = QString::fromUtf8(text).trimmed();
            tess.deleteText(text);
            if (!line.isEmpty()) lines.append(line);
        } while (tess.next(page, kLevelTextLine));
        tess.deleteIterator(results);
    }
    // Comes after the iterator is deleted, because giving the engine back clears the recognition
    // results the iterator reads.
    pool.giveBack(languages_, engine);
    return lines;
}
