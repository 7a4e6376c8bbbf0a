#pragma once
// The productivity set: the emblems of roster members 0 to 34, asked first by the renderer.
// `draw` answers only for its own members: for any other it draws nothing and returns false.
// Safe from any thread on its own painter; the painter is left as it was found.
#include "KestKit/Design/Emblems/KestAppIdentity.h"
#include "KestKit/Design/Emblems/KestEmblemCanvas.h"

class QPainter;

namespace KestEmblemArtworkProductivity {

bool draw(KestAppIdentity member, QPainter& painter, const KestEmblemTone& tone);

}  // namespace KestEmblemArtworkProductivity
