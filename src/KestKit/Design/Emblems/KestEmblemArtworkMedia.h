#pragma once
// The media set: the emblems of roster members 35 to 51, the image editor's own among them. The
// set has no dispatcher: the renderer calls each drawing directly (and draws 38 itself).
//
// Each drawing takes a painter in canvas units (see KestEmblemCanvas.h) and a tone, paints in a
// fixed order and leaves the painter as it found it. Safe from any thread on its own painter.
#include "KestKit/Design/Emblems/KestEmblemCanvas.h"

class QPainter;

namespace KestEmblemArtworkMedia {

void drawLensmere(QPainter& painter, const KestEmblemTone& tone);
void drawKestCapture(QPainter& painter, const KestEmblemTone& tone);
void drawKestViewfinder(QPainter& painter, const KestEmblemTone& tone);
void drawKestTrimmer(QPainter& painter, const KestEmblemTone& tone);
void drawKestTheater(QPainter& painter, const KestEmblemTone& tone);
void drawKestTranscode(QPainter& painter, const KestEmblemTone& tone);
void drawKestPaper(QPainter& painter, const KestEmblemTone& tone);
void drawKestLater(QPainter& painter, const KestEmblemTone& tone);
void drawKestFader(QPainter& painter, const KestEmblemTone& tone);
void drawKestTunes(QPainter& painter, const KestEmblemTone& tone);
void drawKestDictate(QPainter& painter, const KestEmblemTone& tone);
void drawKestSonic(QPainter& painter, const KestEmblemTone& tone);
void drawKestWhiteboard(QPainter& painter, const KestEmblemTone& tone);
void drawKestGallery(QPainter& painter, const KestEmblemTone& tone);
void drawKestArcadeMaker(QPainter& painter, const KestEmblemTone& tone);
void drawKestBroadcast(QPainter& painter, const KestEmblemTone& tone);

// The two opaque shades that members 50 and 51 derive from the primary colour on a flat tone
// (on white glass both are P at 0.46 and P at 0.28 for 50, P at 0.46 for 51).
struct DerivedShades {
    QColor first;
    QColor second;
};
DerivedShades arcadeShades(const KestEmblemTone& tone);
DerivedShades broadcastShades(const KestEmblemTone& tone);

}  // namespace KestEmblemArtworkMedia
