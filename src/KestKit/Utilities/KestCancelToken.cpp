/*
 * Creates and cancels shared cancellation flags; a source replaces or cancels its latest token
 * under its mutex, so concurrent requests cannot leave a superseded token live.
 */
#include "KestKit/Utilities/KestCancelToken.h"

KestCancelToken KestCancelToken::make() {
    return KestCancelToken(std::make_shared<std::atomic<bool>>(false));
}

void KestCancelToken::cancel() const {
    if (flag_) flag_->store(true, std::memory_order_relaxed);
}

KestCancelSource::~KestCancelSource() {
    cancelCurrent();
}

KestCancelToken KestCancelSource::next() {
    KestCancelToken fresh = KestCancelToken::make();
    std::lock_guard<std::mutex> guard(mutex_);
    // On the first call current_ is still a default token, so this does nothing.
    current_.cancel();
    current_ = fresh;
    return fresh;
}

void KestCancelSource::cancelCurrent() {
    std::lock_guard<std::mutex> guard(mutex_);
    current_.cancel();
}
