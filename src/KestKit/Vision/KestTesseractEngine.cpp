#include "KestKit/Vision/KestTesseractEngine.h"

#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QColorSpace>

#include <dlfcn.h>
#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Tesseract's C interface, declared here so the program neither includes nor links the library.
struct TessBaseAPI;
struct TessResultIterator;
struct TessPageIterator;
struct Pix;
constexpr int kPageSegAuto = 3;      // PSM_AUTO: the layout analysis the tesseract command uses
constexpr int kLevelTextLine = 2;    // RIL_TEXTLINE
constexpr int kLeptonicaSilent = 6;  // L_SEVERITY_NONE
constexpr int kLeastCredibleDpi = 70;
constexpr int kMostCredibleDpi = 2400;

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
    float (*confidence)(const TessResultIterator*, int) = nullptr;
    int (*boundingBox)(const TessPageIterator*, int, int*, int*, int*, int*) = nullptr;
    int (*next)(TessPageIterator*, int) = nullptr;
    void (*deleteText)(const char*) = nullptr;
    void (*end)(TessBaseAPI*) = nullptr;
    void (*clear)(TessBaseAPI*) = nullptr;
    void (*clearAdaptiveClassifier)(TessBaseAPI*) = nullptr;
    // Leptonica's images (none when the library is not found under tesseract).
    Pix* (*pixCreate)(int, int, int) = nullptr;
    void (*pixDestroy)(Pix**) = nullptr;
    quint32* (*pixGetData)(Pix*) = nullptr;
    int (*pixGetWpl)(Pix*) = nullptr;
    void (*setPix)(TessBaseAPI*, Pix*) = nullptr;
    bool loaded = false;
};

template <typename F>
bool bind(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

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
                     bind(handle, "TessResultIteratorConfidence", lib.confidence) &&
                     bind(handle, "TessPageIteratorBoundingBox", lib.boundingBox) &&
                     bind(handle, "TessPageIteratorNext", lib.next) && bind(handle, "TessDeleteText", lib.deleteText) &&
                     bind(handle, "TessBaseAPIEnd", lib.end) && bind(handle, "TessBaseAPIClear", lib.clear) &&
                     bind(handle, "TessBaseAPIClearAdaptiveClassifier", lib.clearAdaptiveClassifier);
        // Leptonica, under tesseract, prints its own complaints (boxes clipped at the image edge)
        // on standard error; they are not the program's output. Its images are also the cheapest
        // way in: tesseract copies whatever it is given into one.
        if (void* leptonica = ::dlopen("liblept.so.5", RTLD_NOW | RTLD_NOLOAD)) {
            int (*setSeverity)(int) = nullptr;
            if (bind(leptonica, "setMsgSeverity", setSeverity)) setSeverity(kLeptonicaSilent);
            if (!bind(leptonica, "pixCreate", lib.pixCreate) || !bind(leptonica, "pixDestroy", lib.pixDestroy) ||
                !bind(leptonica, "pixGetData", lib.pixGetData) || !bind(leptonica, "pixGetWpl", lib.pixGetWpl) ||
                !bind(handle, "TessBaseAPISetImage2", lib.setPix))
                lib.pixCreate = nullptr;
        }
        return lib;  // the library stays loaded for the life of the process
    }();
    return loaded;
}

// The pixels tesseract reads: RGB over white (a transparent area reads as paper), written straight
// into a leptonica image (one 32-bit word per pixel, red in the top byte), or packed as RGB bytes
// when leptonica's functions could not be found. Rows are converted over all cores.
template <typename Row>
void overWhite(const QImage& canvas, Row&& writeRow) {
    constexpr int kRowsPerTask = 64;
    const int tasks = (canvas.height() + kRowsPerTask - 1) / kRowsPerTask;
    KestParallel::forEach(KestParallel::Pool::foreground, tasks, [&](int task) {
        for (int y = task * kRowsPerTask; y < std::min((task + 1) * kRowsPerTask, canvas.height()); ++y)
            writeRow(y, canvas.constScanLine(y));
    });
}

bool setImage(const TesseractLibrary& tess, TessBaseAPI* engine, const QImage& canvas) {
    const int w = canvas.width();
    if (tess.pixCreate) {
        Pix* pix = tess.pixCreate(w, canvas.height(), 32);
        if (!pix) return false;
        quint32* data = tess.pixGetData(pix);
        const int wpl = tess.pixGetWpl(pix);
        overWhite(canvas, [&](int y, const uchar* p) {
            quint32* out = data + qsizetype(y) * wpl;
            for (int x = 0; x < w; ++x, p += 4) {
                const quint32 paper = 255u - p[3];
                out[x] = (quint32(p[0]) + paper) << 24 | (quint32(p[1]) + paper) << 16 | (quint32(p[2]) + paper) << 8 |
                         0xFFu;
            }
        });
        tess.setPix(engine, pix);  // tesseract keeps its own copy
        tess.pixDestroy(&pix);
        return true;
    }
    std::vector<unsigned char> rgb(size_t(w) * 3 * size_t(canvas.height()));
    overWhite(canvas, [&](int y, const uchar* p) {
        unsigned char* out = rgb.data() + size_t(w) * 3 * size_t(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int paper = 255 - p[3];
            *out++ = uchar(p[0] + paper);
            *out++ = uchar(p[1] + paper);
            *out++ = uchar(p[2] + paper);
        }
    });
    tess.setImage(engine, rgb.data(), w, canvas.height(), 3, w * 3);
    return true;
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

    void warmUp(const QString& languages) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!idle_[languages].empty() || warming_.count(languages)) return;
        warming_[languages] = std::async(std::launch::async, [languages] { return create(languages); });
    }

    // An initialised engine for the languages; throws KestError when none can be made.
    TessBaseAPI* take(const QString& languages) {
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
                pending = std::move(found->second);
                warming_.erase(found);
            }
        }
        TessBaseAPI* engine = pending.valid() ? pending.get() : nullptr;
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
            if (ready.size() < kMostIdleEngines) {
                ready.push_back(engine);
                return;
            }
        }
        destroy(engine);
    }

    // Waits for every warm-up (joining its thread) and ends every engine, while the program is
    // still whole: a warm-up left running into the program's exit loads language data while
    // static objects are destroyed under it, which crashed now and then.
    void shutDown() {
        std::map<QString, std::future<TessBaseAPI*>> warming;
        std::map<QString, std::vector<TessBaseAPI*>> idle;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            warming.swap(warming_);
            idle.swap(idle_);
        }
        for (auto& [languages, pending] : warming)
            if (pending.valid())
                if (TessBaseAPI* engine = pending.get()) destroy(engine);
        warming.clear();
        for (auto& [languages, engines] : idle)
            for (TessBaseAPI* engine : engines)
                destroy(engine);
    }

    static void destroy(TessBaseAPI* engine) {
        const TesseractLibrary& tess = library();
        tess.end(engine);
        tess.destroy(engine);
    }

private:
    static constexpr size_t kMostIdleEngines = 2;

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

    std::mutex lock_;
    std::map<QString, std::vector<TessBaseAPI*>> idle_;
    std::map<QString, std::future<TessBaseAPI*>> warming_;
};

// The pixels tesseract is given: 8-bit RGBA premultiplied in sRGB, as the image services draw.
QImage canvasOf(const QImage& image) {
    QImage canvas = image;
    const QColorSpace space = canvas.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb) && canvas.format() != QImage::Format_Indexed8 &&
        canvas.format() != QImage::Format_Grayscale8 && canvas.format() != QImage::Format_Grayscale16)
        canvas = canvas.convertedToColorSpace(QColorSpace::SRgb);
    if (canvas.format() != QImage::Format_RGBA8888_Premultiplied)
        canvas = canvas.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return canvas;
}

}  // namespace

void KestTesseractEngine::shutDown() {
    if (library().loaded) EnginePool::instance().shutDown();
}

void KestTesseractEngine::prepare(const QString& languages) {
    if (library().loaded) EnginePool::instance().warmUp(languages);
}

std::vector<KestRecognizedLine> KestTesseractEngine::recognize(const QImage& image, const QString& languages,
                                                               Level level) {
    std::vector<KestRecognizedLine> lines;
    if (image.isNull()) return lines;
    const QImage canvas = canvasOf(image);
    if (canvas.isNull()) throw KestError(QStringLiteral("Text recognition failed on this image."));

    const TesseractLibrary& tess = library();
    if (!tess.loaded)
        throw KestError(
            QStringLiteral("Text recognition is unavailable: the tesseract library (libtesseract5) "
                           "could not be loaded."));
    EnginePool& pool = EnginePool::instance();
    TessBaseAPI* const engine = pool.take(languages);
    if (!setImage(tess, engine, canvas)) {
        pool.giveBack(languages, engine);
        throw KestError(QStringLiteral("Text recognition failed on this image."));
    }
    const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
    tess.setSourceResolution(engine, dpi >= kLeastCredibleDpi && dpi <= kMostCredibleDpi ? dpi : kLeastCredibleDpi);
    tess.setVariable(engine, "tessedit_do_invert", level == Level::accurate ? "1" : "0");
    if (tess.recognize(engine, nullptr) != 0) {
        pool.giveBack(languages, engine);
        throw KestError(QStringLiteral("Text recognition failed on this image."));
    }

    if (TessResultIterator* results = tess.iterator(engine)) {
        TessPageIterator* page = tess.pageIterator(results);
        do {
            char* text = tess.text(results, kLevelTextLine);
            if (!text) continue;
            KestRecognizedLine line;
            line.text = QString::fromUtf8(text).trimmed();
            tess.deleteText(text);
            if (line.text.isEmpty()) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (tess.boundingBox(page, kLevelTextLine, &left, &top, &right, &bottom))
                line.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            line.confidence = std::clamp(tess.confidence(results, kLevelTextLine) / 100.0f, 0.0f, 1.0f);
            lines.push_back(std::move(line));
        } while (tess.next(page, kLevelTextLine));
        tess.deleteIterator(results);
    }
    pool.giveBack(languages, engine);
    return lines;
}
