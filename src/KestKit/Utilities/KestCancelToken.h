#pragma once
// A cheap cancellation token: a shared atomic flag. Copies share the flag, so the GUI keeps one
// copy and hands another to the work; `cancel()` on either stops both. Long work polls
// `isCancelled()` between units (tiles of a render, files of a scan) and stops at the next one.
//
// `KestCancelSource` gives the "a newer request supersedes the older one" rule: each `next()`
// cancels the token it handed out before and returns a fresh one.
//
// A default-constructed token is never cancelled and costs no allocation, so APIs take it as a
// defaulted argument. Threading: every operation is safe from any thread.
#include <atomic>
#include <memory>
#include <mutex>

class KestCancelToken {
public:
    // A token that can never be cancelled.
    KestCancelToken() = default;
    // A token with a flag of its own, not yet cancelled.
    static KestCancelToken make();

    void cancel() const;
    bool isCancelled() const { return flag_ && flag_->load(std::memory_order_relaxed); }
    // Whether `cancel()` can ever have an effect (false for the default token).
    bool canBeCancelled() const { return bool(flag_); }

private:
    explicit KestCancelToken(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Hands out one live token at a time: each request cancels the one before it.
class KestCancelSource {
public:
    KestCancelSource() = default;
    KestCancelSource(const KestCancelSource&) = delete;
    KestCancelSource& operator=(const KestCancelSource&) = delete;
    ~KestCancelSource();

    // Cancels the previous token and returns a new one.
    KestCancelToken next();
    // Cancels the current token without handing out a new one.
    void cancelCurrent();

private:
    std::mutex mutex_;
    KestCancelToken current_;
};
