#pragma once
// The one rule by which a background result of the editor's areas knows that it is still wanted:
// the image it was started for is still in view (its `ImageTicket`), and no newer request of the same
// kind has superseded it (its token, handed out by that kind's `KestCancelSource`, is not cancelled).
// A request cancels the one before it when it is made, so a worker that polls `isOvertaken` skips
// work nobody will see, and the landing on the main thread drops a result that is not `isCurrent`.
// Copies share the token. Value type; the token is safe from any thread, the rest is compared on the
// main thread.
#include "KestKit/Utilities/KestCancelToken.h"
#include "LensmereApp/ViewModels/Editor/LongJobConvention.h"

struct JobTicket {
    ImageTicket image;
    KestCancelToken token;

    // A newer request of the same kind was made (or the kind was called off) since this one.
    bool isOvertaken() const { return token.isCancelled(); }
    // Still the newest request, and its image still the one in view.
    bool isCurrent(const ImageTicket& inView) const { return !isOvertaken() && image == inView; }
};

// The ticket of a new request of one kind: the one before it, handed out by `source`, is overtaken.
inline JobTicket nextJobTicket(KestCancelSource& source, const ImageTicket& inView) {
    return JobTicket{inView, source.next()};
}
