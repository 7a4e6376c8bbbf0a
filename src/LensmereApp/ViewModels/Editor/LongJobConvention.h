#pragma once
// The convention every long job of the editor follows: a busy flag true while the job runs, a
// progress text replaced as it advances, and a result summary whose first mark says how it ended:
// "✓ " success, "✕ " failure (followed by the error's description in every language), "⚠ "
// nothing to process. Also the rule that a background result lands only on its own image: each
// carries the file and the load counter it was started for, and a result that no longer matches is
// dropped, while its busy flag is still cleared.
//
// Value helpers; main thread only (they write view-model state through the setters given).
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace JobSummary {
inline const QString successMark = QStringLiteral("✓ ");
inline const QString failureMark = QStringLiteral("✕ ");
inline const QString nothingMark = QStringLiteral("⚠ ");

inline QString success(const QString& words) {
    return successMark + words;
}
inline QString nothingToProcess(const QString& words) {
    return nothingMark + words;
}
inline QString failure(const QString& description) {
    return failureMark + description;
}
// The exception's description (what()); a job that throws something else says so plainly.
QString failure(const std::exception_ptr& error);
}  // namespace JobSummary

// The busy flag of one job: raised by `begin`, lowered exactly once by `end` (or by the guard going
// away), so a dropped or failed result can never leave a sheet spinning.
class BusyFlag {
public:
    explicit BusyFlag(std::function<void(bool)> setBusy) : setBusy_(std::move(setBusy)) {}
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    ~BusyFlag() { end(); }

    void begin() {
        if (raised_) return;
        raised_ = true;
        setBusy_(true);
    }
    void end() {
        if (!raised_) return;
        raised_ = false;
        setBusy_(false);
    }
    bool isRaised() const { return raised_; }

private:
    std::function<void(bool)> setBusy_;
    bool raised_ = false;
};

// Which image a background job was started for.
struct ImageTicket {
    QString path;  // standardized
    quint64 loadCounter = 0;
    friend bool operator==(const ImageTicket&, const ImageTicket&) = default;
};

// A background result with its ticket.
template <typename T>
struct TicketedResult {
    ImageTicket ticket;
    T value;
};

// Applies `result` when its ticket is the image in view now; always runs `clearBusy` (when given).
// True when the result was applied.
template <typename T, typename Apply>
bool deliverToCurrentImage(const ImageTicket& current, TicketedResult<T>&& result, Apply&& apply,
                           const std::function<void()>& clearBusy = {}) {
    const bool fresh = result.ticket == current;
    if (fresh) std::forward<Apply>(apply)(std::move(result.value));
    if (clearBusy) clearBusy();
    return fresh;
}
