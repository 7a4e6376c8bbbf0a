#include "KestKit/Utilities/KestParallel.h"

#include <QThreadPool>
#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace KestParallel {
namespace {

// Set while the thread does background work: a pool thread of the background pool, or a caller
// inside a background loop.
thread_local int tBackgroundDepth = 0;

// How far below normal priority the background pool's threads run (Linux nice steps: each step
// is about 10 % less CPU share against a busy normal thread).
constexpr int kBackgroundNice = 10;

}  // namespace

void lowerThisThreadsPriority() {
#ifdef Q_OS_LINUX
    // Linux schedules threads, so the nice value of one thread is its own. Raising it needs no
    // privilege; failure only leaves the thread at normal priority.
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current < kBackgroundNice) (void)::setpriority(PRIO_PROCESS, tid, kBackgroundNice);
#endif
}

namespace {

QThreadPool* makePool() {
    auto* pool = new QThreadPool;  // lives for the process: pool threads may outlast main's locals
    // The caller works too, so the pool needs one thread less than the machine has cores.
    pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    return pool;
}

}  // namespace

BackgroundScope::BackgroundScope(bool active) : active_(active) {
    if (active_) ++tBackgroundDepth;
}

BackgroundScope::~BackgroundScope() {
    if (active_) --tBackgroundDepth;
}

struct TaskGroup::State {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup() {
    wait();
}

void TaskGroup::start(Pool pool, std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->running;
    }
    detail::start(pool, [state = state_, task = std::move(task)] {
        try {
            task();
        } catch (...) {
            // A detached task has nobody to report to; its owner hears of it through its own result.
        }
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (--state->running == 0) state->idle.notify_all();
    });
}

void TaskGroup::wait() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->idle.wait(lock, [this] { return state_->running == 0; });
}

Pool effectivePool(Pool requested) {
    return tBackgroundDepth > 0 ? Pool::background : requested;
}

QThreadPool& threadPool(Pool pool) {
    static QThreadPool* const foreground = makePool();
    static QThreadPool* const background = makePool();
    return pool == Pool::foreground ? *foreground : *background;
}

int workerCount(Pool pool) {
    return threadPool(pool).maxThreadCount() + 1;
}

namespace detail {

void start(Pool pool, std::function<void()> task) {
    if (pool == Pool::background) {
        threadPool(pool).start([task = std::move(task)] {
            lowerThisThreadsPriority();
            const BackgroundScope scope(true);
            task();
        });
    } else {
        threadPool(pool).start(std::move(task));
    }
}

Status run(Pool requested, int count, const KestCancelToken& token, const std::function<void(const Claim&)>& worker) {
    if (count <= 0) return Status::completed;
    const Pool pool = effectivePool(requested);
    const BackgroundScope scope(pool == Pool::background);

    struct Shared {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;
        std::condition_variable idle;
        int active = 0;       // pool tasks inside `worker`
        bool closed = false;  // the caller has left: late tasks must not touch `worker`
    };
    auto shared = std::make_shared<Shared>();
    const int total = count;
    const Claim claim = [state = shared.get(), total, &token]() -> int {
        if (state->failed.load(std::memory_order_relaxed) || token.isCancelled()) return -1;
        const int index = state->next.fetch_add(1, std::memory_order_relaxed);
        return index < total ? index : -1;
    };
    const auto work = [&worker, &claim](Shared& state) {
        try {
            worker(claim);
        } catch (...) {
            state.failed = true;
        }
    };

    const int helpers = std::min(count, workerCount(pool)) - 1;
    for (int i = 0; i < helpers; ++i) {
        start(pool, [shared, work] {
            {
                std::lock_guard<std::mutex> guard(shared->mutex);
                if (shared->closed) return;
                ++shared->active;
            }
            work(*shared);
            std::lock_guard<std::mutex> guard(shared->mutex);
            --shared->active;
            shared->idle.notify_all();
        });
    }
    work(*shared);
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->closed = true;
        shared->idle.wait(lock, [&] { return shared->active == 0; });
    }
    if (shared->failed.load()) return Status::failed;
    return shared->next.load() >= count ? Status::completed : Status::cancelled;
}

}  // namespace detail

Status forEach(Pool pool, int count, const std::function<void(int)>& body, const KestCancelToken& token) {
    return detail::run(pool, count, token, [&body](const detail::Claim& claim) {
        for (int index = claim(); index >= 0; index = claim())
            body(index);
    });
}

}  // namespace KestParallel
