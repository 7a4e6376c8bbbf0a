#pragma once
// The system and network set: the emblems of roster members 52 to 90, the renderer's last resort.
// `draw` answers only for its own members: for any other it draws nothing and returns false.
// Safe from any thread on its own painter; the painter is left as it was found.
#include "KestKit/Design/Emblems/KestAppIdentity.h"
#include "KestKit/Design/Emblems/KestEmblemCanvas.h"

class QPainter;

namespace KestEmblemArtworkSystemNet {

bool draw(KestAppIdentity member, QPainter& painter, const KestEmblemTone& tone);

}  // namespace KestEmblemArtworkSystemNet
