/*
 * Renders a chain of image steps by pulling tiles from its end: each stage says which input it
 * needs, the request recurses down to the source, and the pixels come back up as premultiplied
 * floats until they are rounded to bytes. addColourStep and addStage build the levels, where
 * neighbouring colour steps share one level. run checks the sizes, may compute one level in
 * advance as a checkpoint, then evaluates the tiles in parallel through a shared, read-only
 * Evaluator. Tile memory comes from RenderScratch, whose buffers go back to it when they leave
 * scope. The matrix helpers let adjacent affine colour steps merge into one.
 */
#include "KestImageCore/Render/RenderPipeline.h"

#include "KestImageCore/Render/ColourKernels.h"
#include "KestKit/Utilities/KestParallel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

// Right and bottom are exclusive, so rectangles that merely touch do not overlap. Without overlap
// the size is 0 × 0, never negative.
PixelRect PixelRect::intersected(const PixelRect& other) const {
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    const int r = std::min(right(), other.right());
    const int b = std::min(bottom(), other.bottom());
    if (r <= left || b <= top) return {left, top, 0, 0};
    return {left, top, r - left, b - top};
}

// ---- scratch buffers -----------------------------------------------------------------------------

RenderScratch::Buffer::Buffer(Buffer&& other) noexcept : owner_(other.owner_), slot_(other.slot_), data_(other.data_) {
    // The emptied buffer no longer has an owner, so its destructor releases nothing and the slot
    // is freed once.
    other.owner_ = nullptr;
    other.slot_ = -1;
    other.data_ = nullptr;
}

RenderScratch::Buffer& RenderScratch::Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        // The slot held so far goes back first, or it would stay marked as in use for the life of
        // the scratch. The self-assignment test above keeps a buffer from releasing its own slot.
        if (owner_) owner_->release(slot_);
        owner_ = other.owner_;
        slot_ = other.slot_;
        data_ = other.data_;
        other.owner_ = nullptr;
        other.slot_ = -1;
        other.data_ = nullptr;
    }
    return *this;
}

// Gives the slot back without freeing its memory. The owner is a plain pointer, so a buffer must
// not outlive its RenderScratch.
RenderScratch::Buffer::~Buffer() {
    if (owner_) owner_->release(slot_);
}

// Takes no lock, so one scratch must serve one thread at a time. The contents are whatever the
// slot last held.
RenderScratch::Buffer RenderScratch::acquire(std::size_t floats) {
    // Prefer a free slot that is already large enough, so that buffers stop growing after the
    // first few tiles.
    int best = -1;
    // Ends with the smallest free slot that fits, or else the first free one, which is then
    // enlarged. With free slots of 100, 400 and 250, a request for 200 moves from 100 to 400 to
    // 250; a request for 500 keeps the 100 and grows it.
    for (int i = 0; i < int(slots_.size()); ++i) {
        if (slots_[size_t(i)].inUse) continue;
        if (best < 0 ||
            (slots_[size_t(i)].capacity >= floats &&
             (slots_[size_t(best)].capacity < floats || slots_[size_t(i)].capacity < slots_[size_t(best)].capacity)))
            best = i;
    }
    if (best < 0) {
        slots_.emplace_back();
        best = int(slots_.size()) - 1;
    }
    Slot& slot = slots_[size_t(best)];
    if (slot.capacity < floats) {
        // Uninitialised: a stage writes every pixel of its buffer before anything reads it.
        slot.storage.reset(new float[floats]);
        slot.capacity = floats;
    }
    // Marked after the allocation, so that a failed one leaves the slot available.
    slot.inUse = true;
    Buffer buffer;
    buffer.owner_ = this;
    buffer.slot_ = best;
    buffer.data_ = slot.storage.get();
    return buffer;
}

// Rows are packed, four floats per pixel. The view owns nothing, so the buffer must live as long
// as it is used; a negative width counts as 0 instead of wrapping to a huge stride.
TileView RenderScratch::tile(const Buffer& buffer, const PixelRect& rect) const {
    return {rect, buffer.data(), std::size_t(std::max(rect.width, 0)) * 4};
}

// Only clears the mark; the capacity stays for the next acquire.
void RenderScratch::release(int slot) {
    if (slot >= 0 && slot < int(slots_.size())) slots_[size_t(slot)].inUse = false;
}

// ---- the parallel driver ---------------------------------------------------------------------------

// ---- the pipeline ----------------------------------------------------------------------------------

struct RenderPipeline::Level {
    // Exactly one of these two is filled. Code that walks the levels tells them apart by a null
    // stage or an empty list.
    std::vector<std::unique_ptr<ColourStep>> colourSteps;  // a fused colour pass, or
    std::unique_ptr<RenderStage> stage;                    // one neighbourhood or geometric stage
    QSize size;                                            // the size after this level
};

namespace {

// How source pixels are read: by byte or by 32-bit word, and whether colour must still be
// multiplied by alpha. In rgbOpaque the alpha bits are ignored.
enum class SourceLayout { rgbaPremultiplied, rgba, argbPremultiplied, argb, rgbOpaque };

// Keeps pixels and the ownership of their memory together: once this is destroyed the slot can be
// handed out again and the view must not be read.
struct Evaluated {
    RenderScratch::Buffer buffer;  // empty when the view borrows a checkpoint
    TileView view;
};

// A stage whose margin is at least this wide is worth a checkpoint of its input…
constexpr int kSmallestCheckpointMargin = 8;
// …when that input has at most this many pixels (16 bytes each: 64 MB).
constexpr qint64 kLargestCheckpointPixels = qint64(4) << 20;

// The index is not checked and must be 0…255. 255 gives exactly 1, which the opaque test in
// applyColour relies on.
float byteToFloat(int value) {
    static const auto table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[size_t(i)] = float(i) / 255.0f;
        return values;
    }();
    return table[size_t(value)];
}

// Four lanes, one pixel each. Comparing two of these gives an integer vector of the same width,
// which serves as a bit mask.
typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));

// Premultiplied floats to premultiplied bytes, rounded to nearest: NaN and negative values give 0,
// alpha is limited to 0…1 and colour to alpha (valid premultiplied data).
void quantiseRow(const float* in, uchar* out, int count) {
    for (int x = 0; x < count; ++x) {
        Float4 p;
        std::memcpy(&p, in + 4 * x, sizeof p);
        // Written so that NaN fails the first test and becomes 0.
        const float a = p[3] > 0.0f ? (p[3] < 1.0f ? p[3] : 1.0f) : 0.0f;
        const Float4 limit{a, a, a, 1.0f};
        // Comparisons give all-ones lanes where true; NaN compares false everywhere, so it gives 0.
        const Int4 positive = p > Float4{0, 0, 0, 0};
        // A NaN lane fails this comparison and takes the limit, so the mask below is still needed
        // to turn it into 0. Colour 0.8 with alpha 0.5 is cut to 0.5.
        Float4 v = p < limit ? p : limit;
        const Int4 bits = (Int4)v & positive;
        std::memcpy(&v, &bits, sizeof v);
        v[3] = a;
        // The conversion truncates, so 0.5 is added to round: 0.5 × 255 + 0.5 = 128. The limits
        // above keep the result within 0…255.
        const Int4 bytes = __builtin_convertvector(v * 255.0f + 0.5f, Int4);
        out[4 * x] = uchar(bytes[0]);
        out[4 * x + 1] = uchar(bytes[1]);
        out[4 * x + 2] = uchar(bytes[2]);
        out[4 * x + 3] = uchar(bytes[3]);
    }
}

// The part of a level of `size` nearest to `need`: `need` itself when it lies inside, else what
// the edge repetition reads (never empty, even when `need` lies wholly outside).
PixelRect nearestPart(const PixelRect& need, QSize size) {
    // With a width of 100, columns −3…6 become 0…6, and 105…109 become the single column 99. The
    // size must be at least 1 × 1, or the clamps have no valid range; run rejects smaller levels
    // beforehand.
    const PixelRect extent{0, 0, size.width(), size.height()};
    if (extent.contains(need)) return need;
    const int x0 = std::clamp(need.x, 0, size.width() - 1);
    const int x1 = std::clamp(need.right() - 1, 0, size.width() - 1);
    const int y0 = std::clamp(need.y, 0, size.height() - 1);
    const int y1 = std::clamp(need.bottom() - 1, 0, size.height() - 1);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Refers to the source and levels without copying them, so both must outlive it. Its evaluation
// methods are const and keep all working memory in the scratch, so several tasks can share one
// object; setCheckpoint changes it and must not run beside them.
class Evaluator {
public:
    Evaluator(const QImage& source, const std::vector<std::unique_ptr<RenderPipeline::Level>>& levels,
              SourceLayout layout)
        : source_(source),
          levels_(levels),
          layout_(layout),
          bits_(source.constBits()),
          bytesPerLine_(source.bytesPerLine()) {}

    // Level 0 is the source and level n is the result of levels_[n − 1], so a stage at index i
    // reads level i.
    QSize sizeOf(int level) const;
    Evaluated evaluate(int level, const PixelRect& rect, RenderScratch& scratch) const;
    // From now on `rect` of `level` is read from `pixels` (rows packed) instead of being
    // evaluated again for every tile.
    void setCheckpoint(int level, const PixelRect& rect, const float* pixels) {
        // Only the pointer is kept: the pixels must be completely written before this call and
        // stay alive until the last evaluation.
        checkpointLevel_ = level;
        checkpointRect_ = rect;
        checkpoint_ = pixels;
    }

private:
    Evaluated evaluateCovering(int level, const PixelRect& need, RenderScratch& scratch) const;
    void loadSource(const TileView& tile) const;
    static void applyColour(const std::vector<std::unique_ptr<ColourStep>>& steps, const TileView& tile,
                            QSize imageSize);

    const QImage& source_;
    const std::vector<std::unique_ptr<RenderPipeline::Level>>& levels_;
    SourceLayout layout_;
    const uchar* bits_;
    qsizetype bytesPerLine_;
    int checkpointLevel_ = -1;
    PixelRect checkpointRect_;
    const float* checkpoint_ = nullptr;
};

QSize Evaluator::sizeOf(int level) const {
    return level == 0 ? source_.size() : levels_[size_t(level - 1)]->size;
}

// The tile must lie inside the source, since nothing here clamps; evaluateCovering and the
// clipping in run see to that.
void Evaluator::loadSource(const TileView& tile) const {
    const PixelRect& r = tile.rect;
    for (int y = r.y; y < r.bottom(); ++y) {
        // Every accepted format has four bytes per pixel, which is why one offset serves all
        // layouts.
        const uchar* line = bits_ + qsizetype(y) * bytesPerLine_ + qsizetype(r.x) * 4;
        float* out = tile.row(y);
        switch (layout_) {
            case SourceLayout::rgbaPremultiplied:
                for (int i = 0; i < r.width * 4; ++i)
                    out[i] = byteToFloat(line[i]);
                break;
            case SourceLayout::rgba:
                for (int i = 0; i < r.width; ++i) {
                    // Multiplying in float avoids the rounding that an 8-bit conversion to
                    // premultiplied data would add.
                    const float a = byteToFloat(line[4 * i + 3]);
                    out[4 * i] = byteToFloat(line[4 * i]) * a;
                    out[4 * i + 1] = byteToFloat(line[4 * i + 1]) * a;
                    out[4 * i + 2] = byteToFloat(line[4 * i + 2]) * a;
                    out[4 * i + 3] = a;
                }
                break;
            case SourceLayout::argbPremultiplied:
            case SourceLayout::argb:
            case SourceLayout::rgbOpaque: {
                // These formats are defined as 32-bit words, so channels are taken with qRed and
                // its like; their byte order in memory depends on the platform.
                const auto* words = reinterpret_cast<const QRgb*>(line);
                for (int i = 0; i < r.width; ++i) {
                    const QRgb p = words[i];
                    float a = layout_ == SourceLayout::rgbOpaque ? 1.0f : byteToFloat(qAlpha(p));
                    const float scale = layout_ == SourceLayout::argb ? a : 1.0f;
                    out[4 * i] = byteToFloat(qRed(p)) * scale;
                    out[4 * i + 1] = byteToFloat(qGreen(p)) * scale;
                    out[4 * i + 2] = byteToFloat(qBlue(p)) * scale;
                    out[4 * i + 3] = a;
                }
                break;
            }
        }
    }
}

// Steps work on straight colour while tiles are premultiplied, so each row is divided by alpha
// before them and multiplied again afterwards. A stored 0.3 at alpha 0.5 reaches the steps as 0.6.
// The tile is changed in place.
void Evaluator::applyColour(const std::vector<std::unique_ptr<ColourStep>>& steps, const TileView& tile,
                            QSize imageSize) {
    const PixelRect& r = tile.rect;
    for (int y = r.y; y < r.bottom(); ++y) {
        float* px = tile.row(y);
        const int n = r.width;
        // Photographs are opaque: their rows skip the two alpha passes.
        bool opaque = true;
        for (int i = 0; i < n; ++i)
            opaque &= px[4 * i + 3] == 1.0f;
        if (!opaque) {
            for (int i = 0; i < n; ++i) {
                const float a = px[4 * i + 3];
                // A fully transparent pixel has no colour to recover; 0 avoids dividing by zero,
                // which would put infinities or NaN into the row.
                const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
                px[4 * i] *= inverse;
                px[4 * i + 1] *= inverse;
                px[4 * i + 2] *= inverse;
            }
        }
        // Given in coordinates of the whole image, not of the tile, so that a step depending on
        // position continues without seams from tile to tile.
        const PixelRowPosition position{r.x, y, imageSize.width(), imageSize.height()};
        for (const auto& step : steps)
            step->apply(px, n, position);
        if (!opaque) {
            for (int i = 0; i < n; ++i) {
                const float a = px[4 * i + 3];
                px[4 * i] *= a;
                px[4 * i + 1] *= a;
                px[4 * i + 2] *= a;
            }
        }
    }
}

// Returns `rect` of `level`, which must lie inside that level. A stored checkpoint is used first;
// otherwise level 0 loads the source, a colour level edits its input, and a stage gathers its
// input and runs into a new buffer.
Evaluated Evaluator::evaluate(int level, const PixelRect& rect, RenderScratch& scratch) const {
    // A rectangle reaching outside the checkpoint is evaluated in the ordinary way, so the
    // checkpoint saves work but is not needed for correctness.
    if (level == checkpointLevel_ && checkpoint_ && checkpointRect_.contains(rect)) {
        // Read-only: only neighbourhood and geometric stages read a checkpoint, never a colour pass.
        const std::size_t stride = std::size_t(checkpointRect_.width) * 4;
        float* start = const_cast<float*>(checkpoint_) + std::size_t(rect.y - checkpointRect_.y) * stride +
                       std::size_t(rect.x - checkpointRect_.x) * 4;
        return {RenderScratch::Buffer(), TileView{rect, start, stride}};
    }
    if (level == 0) {
        Evaluated result{scratch.acquire(std::size_t(rect.width) * std::size_t(rect.height) * 4), {}};
        result.view = scratch.tile(result.buffer, rect);
        loadSource(result.view);
        return result;
    }
    const RenderPipeline::Level& current = *levels_[size_t(level - 1)];
    const QSize inputSize = sizeOf(level - 1);
    if (!current.colourSteps.empty()) {
        // A colour pass reads no neighbours, so it asks for the same rectangle and reuses the
        // returned buffer instead of taking a second one.
        Evaluated result = evaluate(level - 1, rect, scratch);
        applyColour(current.colourSteps, result.view, inputSize);
        return result;
    }
    const PixelRect need = current.stage->inputRect(rect, inputSize);
    // The input has to stay alive until the stage has run; its slot returns to the scratch when
    // this call ends.
    const Evaluated input = evaluateCovering(level - 1, need, scratch);
    Evaluated result{scratch.acquire(std::size_t(rect.width) * std::size_t(rect.height) * 4), {}};
    result.view = scratch.tile(result.buffer, rect);
    current.stage->run(input.view, result.view, inputSize, scratch);
    return result;
}

// `need` of `level`, with the level's edge pixels repeated wherever `need` reaches beyond it.
Evaluated Evaluator::evaluateCovering(int level, const PixelRect& need, RenderScratch& scratch) const {
    const PixelRect part = nearestPart(need, sizeOf(level));
    // Inside the level nothing has to be repeated, so the evaluated tile is passed on without a
    // copy.
    if (part == need) return evaluate(level, need, scratch);
    const int x0 = part.x;
    const int x1 = part.right() - 1;
    const int y0 = part.y;
    const int y1 = part.bottom() - 1;
    const Evaluated inner = evaluate(level, part, scratch);
    Evaluated result{scratch.acquire(std::size_t(need.width) * std::size_t(need.height) * 4), {}};
    result.view = scratch.tile(result.buffer, need);
    // The columns that can be copied straight, limited to `need`. For columns −3…6 with part 0…6
    // they run from 0 to 7, after three copies of column 0. For 105…109 with part 99 both bounds
    // become 105, so the last loop fills all five columns from the right edge.
    const int innerLeft = std::clamp(x0, need.x, need.right());
    const int innerRight = std::clamp(x1 + 1, need.x, need.right());
    for (int y = need.y; y < need.bottom(); ++y) {
        // Rows above or below the part read its first or last row, which repeats the edge
        // vertically and fills the corners too.
        const int sourceRow = std::clamp(y, y0, y1);
        float* out = result.view.row(y);
        const float* left = inner.view.at(x0, sourceRow);
        const float* right = inner.view.at(x1, sourceRow);
        float* cursor = out;
        for (int x = need.x; x < innerLeft; ++x, cursor += 4)
            std::memcpy(cursor, left, sizeof(float) * 4);
        if (innerRight > innerLeft) {
            std::memcpy(cursor, inner.view.at(innerLeft, sourceRow),
                        sizeof(float) * 4 * std::size_t(innerRight - innerLeft));
            cursor += std::size_t(innerRight - innerLeft) * 4;
        }
        for (int x = std::max(innerRight, innerLeft); x < need.right(); ++x, cursor += 4)
            std::memcpy(cursor, right, sizeof(float) * 4);
    }
    return result;
}

}  // namespace

// The six four-byte formats are kept and decoded tile by tile, sparing a converted copy of the
// whole image. Other formats are converted once here; a null image stays null and makes run fail.
RenderPipeline::RenderPipeline(const QImage& source) {
    switch (source.format()) {
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_ARGB32:
        case QImage::Format_RGB32:
            source_ = source;
            break;
        default:
            source_ = source.isNull() ? QImage() : source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            break;
    }
}

// Defined here, where Level is complete, because destroying the levels through unique_ptr needs
// the full type.
RenderPipeline::~RenderPipeline() = default;

// Row-major product: applying the result equals applying b first and then a.
Matrix3x3::Matrix Matrix3x3::multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[size_t(3 * r + c)] = a[size_t(3 * r)] * b[size_t(c)] + a[size_t(3 * r + 1)] * b[size_t(3 + c)] +
                                   a[size_t(3 * r + 2)] * b[size_t(6 + c)];
    return m;
}

// Cofactors divided by the determinant. There is no test for a singular matrix: a determinant of 0
// gives infinities or NaN, so the caller must pass an invertible one.
Matrix3x3::Matrix Matrix3x3::inverse(const Matrix& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {A / det, -(b * k - c * h) / det, (b * f - c * e) / det,
            B / det, (a * k - c * g) / det,  -(a * f - c * d) / det,
            C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

std::array<double, 3> Matrix3x3::apply(const Matrix& m, const std::array<double, 3>& v) {
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[size_t(r)] = m[size_t(3 * r)] * v[0] + m[size_t(3 * r + 1)] * v[1] + m[size_t(3 * r + 2)] * v[2];
    return out;
}

// Expands second(first(x)): the first offset passes through the second matrix before the second
// offset is added. In one channel, ×2 + 0.1 followed by ×3 + 0.2 becomes ×6 + 0.5.
ColourAffine ColourAffine::compose(const ColourAffine& first, const ColourAffine& second) {
    const std::array<double, 3> moved = Matrix3x3::apply(second.matrix, first.offset);
    ColourAffine result;
    result.matrix = Matrix3x3::multiply(second.matrix, first.matrix);
    for (size_t r = 0; r < 3; ++r)
        result.offset[r] = moved[r] + second.offset[r];
    return result;
}

void RenderPipeline::addColourStep(std::unique_ptr<ColourStep> step) {
    if (!step) return;
    // A new level starts at the beginning of the chain or after a stage; otherwise the step joins
    // the last one, so that one pass over each row serves them all.
    if (levels_.empty() || levels_.back()->colourSteps.empty()) {
        auto level = std::make_unique<Level>();
        level->size = currentSize();
        levels_.push_back(std::move(level));
    }
    auto& steps = levels_.back()->colourSteps;
    const std::optional<ColourAffine> next = step->affine();
    const std::optional<ColourAffine> previous = steps.empty() ? std::nullopt : steps.back()->affine();
    // Only direct neighbours merge: a step without an affine form between two others keeps them
    // apart, since the order must hold. The merged step replaces both.
    if (next && previous) {
        steps.back() = std::make_unique<AffineColour>(ColourAffine::compose(*previous, *next));
        return;
    }
    steps.push_back(std::move(step));
}

void RenderPipeline::addStage(std::unique_ptr<RenderStage> stage) {
    if (!stage) return;
    auto level = std::make_unique<Level>();
    // The size is asked for before the stage is moved into the level, and before the level is
    // added, while currentSize still gives the stage's input.
    level->size = stage->outputSize(currentSize());
    level->stage = std::move(stage);
    levels_.push_back(std::move(level));
}

QSize RenderPipeline::currentSize() const {
    return levels_.empty() ? source_.size() : levels_.back()->size;
}

// Tells whether steps were added, not whether there is an image. Without steps run still delivers
// the source, as RGBA8888 premultiplied.
bool RenderPipeline::isEmpty() const {
    return levels_.empty();
}

void RenderPipeline::setTileSize(int side) {
    // 0 lets run choose the side by the size of the region; negative values count as 0.
    tileSize_ = std::max(0, side);
}

QImage RenderPipeline::run() const {
    return run(KestCancelToken()).image;
}

RenderPipeline::Outcome RenderPipeline::run(const KestCancelToken& token) const {
    const QSize size = currentSize();
    return run(PixelRect{0, 0, size.width(), size.height()}, token);
}

// `requested` is in pixels of the final image and is clipped to it, so the result can be smaller
// than asked for. No overlap counts as a failure.
RenderPipeline::Outcome RenderPipeline::run(const PixelRect& requested, const KestCancelToken& token) const {
    const Outcome failed{QImage(), Status::failed};
    if (source_.isNull() || source_.width() < 1 || source_.height() < 1) return failed;
    const QSize size = currentSize();
    if (size.width() < 1 || size.height() < 1) return failed;
    // Intermediate sizes are checked too, because the edge clamping in nearestPart needs at least
    // one pixel at every level.
    for (const auto& level : levels_) {
        if (level->size.width() < 1 || level->size.height() < 1) return failed;
    }
    const PixelRect region = requested.intersected({0, 0, size.width(), size.height()});
    if (region.isEmpty()) return failed;
    // Multiplied in 64 bits, as the product of two int sides can overflow.
    if (qint64(region.width) * qint64(region.height) > kMaxRenderedPixels) return failed;
    if (token.isCancelled()) return {QImage(), Status::cancelled};

    SourceLayout layout = SourceLayout::rgbaPremultiplied;
    switch (source_.format()) {
        case QImage::Format_RGBA8888:
            layout = SourceLayout::rgba;
            break;
        case QImage::Format_RGBX8888:
            // The fourth byte of this Qt format is 255 by definition, so the pixels already read
            // as premultiplied with alpha 1.
            layout = SourceLayout::rgbaPremultiplied;
            break;
        case QImage::Format_ARGB32_Premultiplied:
            layout = SourceLayout::argbPremultiplied;
            break;
        case QImage::Format_ARGB32:
            layout = SourceLayout::argb;
            break;
        case QImage::Format_RGB32:
            layout = SourceLayout::rgbOpaque;
            break;
        default:
            break;
    }

    QImage output;
    try {
        output = QImage(region.width, region.height, QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::bad_alloc&) {
        return failed;
    }
    if (output.isNull()) return failed;
    // Taken once before the parallel part, because the non-const bits() may detach the image. The
    // tasks then write through the pointer to separate rectangles and need no lock.
    uchar* outputBits = output.bits();
    const qsizetype outputStride = output.bytesPerLine();

    // Small tiles keep every core busy on a preview; large ones waste less on the margins that
    // neighbourhood stages need.
    int side = tileSize_;
    if (side <= 0) {
        const qint64 pixels = qint64(region.width) * region.height;
        // The limit is 4,194,304 pixels: a 1920 × 1080 region gets tiles of 128, a 6000 × 4000 one
        // gets 256.
        side = pixels <= qint64(4) << 20 ? 128 : 256;
    }
    // Rounded up, so a remainder gets its own narrower tile: 1000 columns at 128 make 8 tiles, the
    // last 104 wide.
    const int columns = (region.width + side - 1) / side;
    const int rows = (region.height + side - 1) / side;

    Evaluator evaluator(source_, levels_, layout);
    const int finalLevel = int(levels_.size());

    // What each level is asked for when the whole region is pulled through the chain (each tile
    // asks for a part of it).
    std::vector<PixelRect> reach(levels_.size() + 1);
    // Worked out from the end backwards, since each level's need follows from the one after it;
    // colour levels pass it on unchanged. The clamping matches that of evaluateCovering, so a
    // checkpoint of this area covers what the tiles read.
    reach[size_t(finalLevel)] = region;
    for (int i = finalLevel; i > 0; --i) {
        const RenderStage* stage = levels_[size_t(i - 1)]->stage.get();
        const PixelRect& after = reach[size_t(i)];
        reach[size_t(i - 1)] =
            stage ? nearestPart(stage->inputRect(after, evaluator.sizeOf(i - 1)), evaluator.sizeOf(i - 1)) : after;
    }

    // Small regions: the input of the stage with the widest margin is evaluated once, whole over
    // what the region reaches, so that the steps before it are not repeated in every tile's
    // margin. Large ones stay tiled, which keeps memory to the source, the result and a few tiles.
    std::unique_ptr<float[]> checkpoint;  // uninitialised: every pixel is written before it is read
    int checkpointLevel = -1;
    // One below the smallest useful margin, so that the strict comparison accepts exactly 8. Of
    // equal margins the earlier stage wins.
    int widestMargin = kSmallestCheckpointMargin - 1;
    for (int i = 0; i < int(levels_.size()); ++i) {
        const RenderStage* stage = levels_[size_t(i)]->stage.get();
        if (!stage) continue;
        const QSize inputSize = evaluator.sizeOf(i);
        // A single pixel in the middle shows a stage's reach: a need 25 pixels wide means a margin
        // of 12, while the 6 taps of a Lanczos enlargement give 3 and earn no checkpoint.
        const PixelRect probe{inputSize.width() / 2, inputSize.height() / 2, 1, 1};
        const PixelRect need = stage->inputRect(probe, inputSize);
        const int margin = std::max(need.width, need.height) / 2;
        const qint64 pixels = qint64(reach[size_t(i)].width) * reach[size_t(i)].height;
        // Level 0 is left out: its pixels are already in memory, and storing them would save no
        // step.
        if (i > 0 && margin > widestMargin && pixels <= kLargestCheckpointPixels) {
            widestMargin = margin;
            checkpointLevel = i;
        }
    }
    if (!checkpointing_) checkpointLevel = -1;
    if (checkpointLevel > 0) {
        const PixelRect area = reach[size_t(checkpointLevel)];
        try {
            checkpoint.reset(new float[std::size_t(area.width) * std::size_t(area.height) * 4]);
        } catch (const std::bad_alloc&) {
            // Running out of memory here is no failure: the tiles then evaluate the earlier levels
            // themselves, more slowly.
            checkpointLevel = -1;
        }
        if (checkpointLevel > 0) {
            // Bands of full width, each writing its own rows of the checkpoint. An area 100 rows
            // high makes 4 bands, the last with 4 rows.
            constexpr int kBand = 32;
            const std::size_t stride = std::size_t(area.width) * 4;
            const KestParallel::Status filled = KestParallel::forEachWithState<RenderScratch>(
                KestParallel::Pool::foreground, (area.height + kBand - 1) / kBand,
                [&](int band, RenderScratch& scratch) {
                    const PixelRect rect{area.x, area.y + band * kBand, area.width,
                                         std::min(kBand, area.height - band * kBand)};
                    const Evaluated part = evaluator.evaluate(checkpointLevel, rect, scratch);
                    for (int y = rect.y; y < rect.bottom(); ++y)
                        std::memcpy(checkpoint.get() + std::size_t(y - area.y) * stride, part.view.row(y),
                                    sizeof(float) * stride);
                },
                token);
            if (filled == KestParallel::Status::cancelled) return {QImage(), Status::cancelled};
            if (filled != KestParallel::Status::completed) return failed;
            // Set after the whole fill has completed, so no tile can read unwritten rows. Until
            // then the bands take the ordinary route through the lower levels.
            evaluator.setCheckpoint(checkpointLevel, area, checkpoint.get());
        }
    }

    const KestParallel::Status completed = KestParallel::forEachWithState<RenderScratch>(
        KestParallel::Pool::foreground, columns * rows,
        [&](int index, RenderScratch& scratch) {
            // Tiles are numbered row by row: with 8 columns, index 10 is column 2 of row 1.
            const int column = index % columns;
            const int row = index / columns;
            const PixelRect rect{region.x + column * side, region.y + row * side,
                                 std::min(side, region.width - column * side),
                                 std::min(side, region.height - row * side)};
            // The tile's memory goes back to the scratch at the end of the task, after its rows
            // have been rounded into the output.
            const Evaluated tile = evaluator.evaluate(finalLevel, rect, scratch);
            for (int y = rect.y; y < rect.bottom(); ++y)
                quantiseRow(tile.view.row(y),
                            outputBits + qsizetype(y - region.y) * outputStride + qsizetype(rect.x - region.x) * 4,
                            rect.width);
        },
        token);
    // A cancelled or failed pass may have filled part of the output, so the image is dropped
    // instead of returned.
    if (completed == KestParallel::Status::cancelled) return {QImage(), Status::cancelled};
    if (completed != KestParallel::Status::completed) return failed;
    return {output, Status::completed};
}
