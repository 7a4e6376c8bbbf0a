#pragma once
// Picks a roster member's drawing, turns it into a bitmap, caches it and encodes it as PNG.
//
// Bitmaps are QImage RGBA8888 premultiplied. The canvas point (50, 50) lands on the bitmap's centre
// and 60 canvas units span 88 % of its side. Each emblem is drawn into a fresh transparent image of
// its own, which is the layer that cut-outs erase.
//
// Sizes: a point size below 10 counts as 10, a scale is limited to 1…3, and a pixel side is at
// least 16 for cached images and at most 2048 everywhere. A point size or scale that is not finite
// counts as 10 points and scale 1.
//
// Threading: safe from any thread. The cache (256 entries) is guarded by one mutex; a key that
// another thread is drawing is waited for, so concurrent requests draw each key once.
#include "KestKit/Design/Emblems/KestAppIdentity.h"
#include "KestKit/Design/Emblems/KestEmblemCanvas.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QPainter;

// A cached emblem: the bitmap (its device pixel ratio makes it `pointSize` logical pixels wide),
// the point size of the request that drew it, and the template flag. `image` is null only when
// no bitmap of the side could be allocated.
struct KestEmblemImage {
    QImage image;
    qreal pointSize = 0;
    bool isTemplate = false;
};

namespace KestEmblemRenderer {

inline constexpr int maximumPixelSide = 2048;
inline constexpr int minimumCachedPixelSide = 16;
inline constexpr int cacheCountLimit = 256;

// Draws the member's emblem on a painter already mapped to canvas units; true for every member.
bool drawFlatEmblem(KestAppIdentity member, QPainter& painter, const KestEmblemTone& tone);

// The bitmap of side `pixelSide` (limited to 2048) in the tone, drawn afresh, never cached. Null
// for a side of 0 or less, or when the bitmap cannot be allocated.
QImage image(KestAppIdentity member, const KestEmblemTone& tone, int pixelSide);

// The white-glass emblem for a view, from the cache when an image of the same pixel side and
// template flag was made before (then with that first request's point size).
KestEmblemImage image(KestAppIdentity member, qreal pointSize, qreal scale, bool asTemplate);

// The size rules of the cached road.
qreal effectivePointSize(qreal pointSize);
qreal effectiveScale(qreal scale);
int pixelSide(qreal pointSize, qreal scale);
// "lensmere_104_glass", "lensmere_104_tpl".
QString cacheKey(KestAppIdentity member, int pixelSide, bool asTemplate);

// The white-glass emblem of side `pixelSize` (no lower limit, at most 2048) as PNG bytes; none
// for a side of 0 or less or when encoding fails.
std::optional<QByteArray> pngData(KestAppIdentity member, int pixelSize);

// How many bitmaps have been drawn in this process (cached or not): lets callers see that the
// cache answered.
quint64 bitmapDrawCount();

}  // namespace KestEmblemRenderer
