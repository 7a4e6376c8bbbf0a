#pragma once
// The evaluator behind the render engine: a source image and a list of stages, evaluated once,
// tile by tile over all cores, in 32-bit float, and quantised to 8 bits only when a tile of the
// result is written. No stage ever holds a full-size intermediate image: each output tile pulls the
// region it needs back through the stages (a neighbourhood stage asks for a margin, a geometric
// stage for the rectangle its mapping reaches), so memory is the source, the result and a few tile
// buffers per thread.
//
// Pixels between stages are premultiplied RGBA floats, nominally 0…1 but not clamped: values above
// 1 (an exposure push) survive until the end, as in a float filter chain. Colour steps see
// unpremultiplied values; consecutive colour steps are fused into one pass over each row.
// Edges: a stage that reads beyond its input's extent sees the input's edge pixels repeated, so the
// result does not depend on how the image was cut into tiles (beyond float rounding in the running
// sums of wide blurs, which can move a value on a rounding edge by one level).
//
// Ownership: a pipeline shares its source QImage (never writes it) and owns its stages.
// A run may cover only a region of the result (the part of a large image that is on screen): only
// the tiles of that region are pulled, and through them only the input they reach.
//
// Threading: build on one thread; `run` may be called from any thread, also concurrently on
// different pipelines (the calling thread works too, so `run` never waits for a busy pool). Runs
// use the foreground pool (see KestParallel.h: from inside background work they use the
// background pool). Cancellation: `run` checks its token before every tile; a cancelled run
// stops once the tiles already started are done and returns no image.
// Failure: `run` gives a null QImage when the result would be empty or larger than
// `kMaxRenderedPixels`, or memory runs out; nothing throws.
#include "KestKit/Utilities/KestCancelToken.h"

#include <QImage>
#include <QSize>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Above this many pixels the 8-bit result alone would pass 2 GiB.
inline constexpr qint64 kMaxRenderedPixels = qint64(1) << 29;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }    // one past the last column
    int bottom() const { return y + height; }  // one past the last row
    bool isEmpty() const { return width <= 0 || height <= 0; }
    PixelRect intersected(const PixelRect& other) const;
    PixelRect adjusted(int left, int top, int right, int bottom) const {
        return {x - left, y - top, width + left + right, height + top + bottom};
    }
    bool contains(const PixelRect& other) const {
        return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A borrowed rectangle of premultiplied RGBA float pixels; coordinates are those of the image the
// stage works on, so `at(x, y)` takes image coordinates.
struct TileView {
    PixelRect rect;
    float* pixels = nullptr;
    std::size_t stride = 0;  // floats per row

    float* row(int y) const { return pixels + std::size_t(y - rect.y) * stride; }
    float* at(int x, int y) const { return row(y) + std::size_t(x - rect.x) * 4; }
};

// Scratch memory of one worker thread: float buffers that stages borrow and give back, reused from
// tile to tile so that no pixel work allocates.
class RenderScratch {
public:
    class Buffer {
    public:
        Buffer() = default;
        Buffer(Buffer&& other) noexcept;
        Buffer& operator=(Buffer&& other) noexcept;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer();
        float* data() const { return data_; }

    private:
        friend class RenderScratch;
        RenderScratch* owner_ = nullptr;
        int slot_ = -1;
        float* data_ = nullptr;
    };

    // At least `floats` floats, contents undefined. Throws std::bad_alloc when memory runs out.
    Buffer acquire(std::size_t floats);
    // A buffer shaped as a tile over `rect`.
    TileView tile(const Buffer& buffer, const PixelRect& rect) const;

private:
    void release(int slot);
    struct Slot {
        std::unique_ptr<float[]> storage;
        std::size_t capacity = 0;
        bool inUse = false;
    };
    std::vector<Slot> slots_;
};

// Where a row of pixels lies in the image a colour step works on (for steps that depend on the
// position, such as vignetting and grain).
struct PixelRowPosition {
    int x = 0;  // column of the first pixel
    int y = 0;  // the row
    int imageWidth = 0;
    int imageHeight = 0;
};

// 3 × 3 matrices in double precision, row-major: the one implementation behind the colour steps'
// fusing and the white-balance adaptation.
namespace Matrix3x3 {
using Matrix = std::array<double, 9>;
inline constexpr Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
Matrix multiply(const Matrix& a, const Matrix& b);
// The inverse; a singular matrix gives non-finite entries.
Matrix inverse(const Matrix& m);
std::array<double, 3> apply(const Matrix& m, const std::array<double, 3>& v);
}  // namespace Matrix3x3

// An affine map of red, green and blue: out = matrix × in + offset (matrix row-major).
struct ColourAffine {
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> offset{0, 0, 0};
    // `second` applied after `first`.
    static ColourAffine compose(const ColourAffine& first, const ColourAffine& second);
};

// A per-pixel colour operation on unpremultiplied RGBA floats. Safe from any thread: `apply` is
// const and keeps no state between calls.
class ColourStep {
public:
    virtual ~ColourStep() = default;
    // Changes `count` pixels (four floats each) in place.
    virtual void apply(float* rgba, int count, const PixelRowPosition& position) const = 0;
    // Steps that are affine maps of red, green and blue (and leave alpha) say so: the pipeline runs
    // a run of them as one matrix.
    virtual std::optional<ColourAffine> affine() const { return std::nullopt; }
};

// A stage that needs more than one pixel of its input per output pixel, or changes the geometry.
class RenderStage {
public:
    virtual ~RenderStage() = default;
    virtual QSize outputSize(QSize inputSize) const { return inputSize; }
    // The input pixels needed to produce `output`; it may reach beyond the input's extent, where
    // the edge pixels are repeated.
    virtual PixelRect inputRect(const PixelRect& output, QSize inputSize) const = 0;
    // Fills `output` from `input`, which covers inputRect(output.rect).
    virtual void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const = 0;
};

class RenderPipeline {
public:
    // `source` is read as RGBA8888 (premultiplied or not), ARGB32 (premultiplied or not) or RGB32
    // directly; any other format is converted once.
    explicit RenderPipeline(const QImage& source);
    ~RenderPipeline();
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    // Appends a colour step; consecutive colour steps run as one fused pass, and consecutive affine
    // steps as one matrix.
    void addColourStep(std::unique_ptr<ColourStep> step);
    // Appends a neighbourhood or geometric stage.
    void addStage(std::unique_ptr<RenderStage> stage);

    // The size of the image after the steps added so far.
    QSize currentSize() const;
    // Whether any step or stage has been added.
    bool isEmpty() const;

    enum class Status {
        completed,  // `image` holds the result
        cancelled,  // the token was cancelled before the last tile: no image
        failed,     // empty or too large a result, or out of memory: no image
    };
    struct Outcome {
        QImage image;
        Status status = Status::failed;
    };

    // The result as RGBA8888 premultiplied, or a null image (see the header comment).
    QImage run() const;
    // `region` of the result (in the result's pixels; it is limited to the result, and an empty
    // intersection fails), checking `token` before every tile.
    Outcome run(const PixelRect& region, const KestCancelToken& token = {}) const;
    // The whole result, checking `token` before every tile.
    Outcome run(const KestCancelToken& token) const;

    // Tiles are square with this side; exposed for the tiling-independence test.
    void setTileSize(int side);
    // Small images evaluate the input of their widest-margin stage once, whole (on by default);
    // exposed so the test can compare both roads.
    void setCheckpointing(bool enabled) { checkpointing_ = enabled; }

    // One fused colour pass or one stage, with the size after it (opaque outside the evaluator).
    struct Level;

private:
    QImage source_;
    std::vector<std::unique_ptr<Level>> levels_;
    int tileSize_ = 0;
    bool checkpointing_ = true;
};
