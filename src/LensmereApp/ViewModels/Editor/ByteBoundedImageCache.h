#pragma once
// Pictures kept under a bound in bytes, the least recently used going first; a picture larger than
// the whole bound is never kept. The thumbnails decoded again from their compressed form and the
// cells' served pictures are both held this way.
//
// Threading: safe from any thread (one mutex).
#include <QHash>
#include <QImage>
#include <list>
#include <mutex>
#include <utility>

template <class Key>
class ByteBoundedImageCache {
public:
    explicit ByteBoundedImageCache(qint64 byteBound) : byteBound_(byteBound) {}

    // A null picture when the key is not kept; a hit becomes the most recently used.
    QImage find(const Key& key) {
        std::lock_guard hold(lock_);
        const auto it = index_.constFind(key);
        if (it == index_.cend()) return {};
        entries_.splice(entries_.begin(), entries_, *it);
        return entries_.front().second;
    }
    // Replaces what the key held.
    void insert(const Key& key, const QImage& image) {
        const qint64 size = image.sizeInBytes();
        std::lock_guard hold(lock_);
        if (const auto it = index_.constFind(key); it != index_.cend()) {
            bytes_ -= (*it)->second.sizeInBytes();
            entries_.erase(*it);
            index_.erase(it);
        }
        if (size > byteBound_) return;
        entries_.emplace_front(key, image);
        index_.insert(key, entries_.begin());
        bytes_ += size;
        evictLocked();
    }
    // Drops the least recently used pictures down to the new bound at once.
    void setByteBound(qint64 byteBound) {
        std::lock_guard hold(lock_);
        byteBound_ = byteBound;
        evictLocked();
    }
    qint64 byteBound() const {
        std::lock_guard hold(lock_);
        return byteBound_;
    }
    qint64 bytes() const {
        std::lock_guard hold(lock_);
        return bytes_;
    }
    int count() const {
        std::lock_guard hold(lock_);
        return int(entries_.size());
    }
    void clear() {
        std::lock_guard hold(lock_);
        entries_.clear();
        index_.clear();
        bytes_ = 0;
    }

private:
    using Entries = std::list<std::pair<Key, QImage>>;  // most recent first

    void evictLocked() {
        while (bytes_ > byteBound_ && !entries_.empty()) {
            bytes_ -= entries_.back().second.sizeInBytes();
            index_.remove(entries_.back().first);
            entries_.pop_back();
        }
    }

    mutable std::mutex lock_;
    Entries entries_;
    QHash<Key, typename Entries::iterator> index_;
    qint64 bytes_ = 0;
    qint64 byteBound_;
};
