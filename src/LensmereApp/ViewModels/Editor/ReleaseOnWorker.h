#pragma once
// Pictures the editor no longer needs are let go on a worker: handing a buffer of tens of megabytes back to the
// system takes the freeing thread milliseconds, and on the GUI thread that is every key. Whatever still shares a
// picture keeps it; only the last reference is dropped there. Call from the main thread.
#include "KestKit/Scheduling/Scheduler.h"

#include <QImage>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ReleaseOnWorkerDetail {
inline bool holds(const QImage& image) {
    return !image.isNull();
}
inline bool holds(const std::vector<QImage>& images) {
    return !images.empty();
}
template <typename T>
bool holds(const std::shared_ptr<T>& pointer) {
    return bool(pointer);
}
}  // namespace ReleaseOnWorkerDetail

template <typename... Held>
void releaseOnWorker(Scheduler& scheduler, Held&&... held) {
    using ReleaseOnWorkerDetail::holds;
    if (!(holds(held) || ...)) return;
    auto box = std::make_shared<std::tuple<std::decay_t<Held>...>>(std::forward<Held>(held)...);
    scheduler.runDetached(TaskPriority::utility, [box](const TaskHandle&) { *box = {}; });
}
