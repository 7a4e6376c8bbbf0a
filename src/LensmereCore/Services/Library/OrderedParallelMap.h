#pragma once
// Kept for code written against it: the ordered per-file map now runs on the background pool of
// KestParallel (see KestParallel.h for the pool policy and the full contract). New code calls
// `KestParallel::orderedMap` directly, which also takes a cancellation token.
#include "KestKit/Utilities/KestParallel.h"

namespace OrderedParallelMap {

inline int defaultWindow() { return KestParallel::defaultWindow(); }

// work(i) in parallel, consume(i, result) on the calling thread in index order, at most `window`
// items ahead; a throwing `consume` propagates after the running items finish.
template <typename Work, typename Consume>
void run(int count, int window, const Work& work, const Consume& consume) {
    KestParallel::orderedMap(KestParallel::Pool::background, count, window, work, consume);
}

}  // namespace OrderedParallelMap
