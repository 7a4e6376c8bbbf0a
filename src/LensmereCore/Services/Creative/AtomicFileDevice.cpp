/*
 * Turns exceptions into device errors and back: writeData catches what file_ throws, keeps it in
 * failure_ and returns -1, and commit rethrows it before file_ can commit.
 */
#include "LensmereCore/Services/Creative/AtomicFileDevice.h"

AtomicFileDevice::AtomicFileDevice(const QString& path, KestAtomicFile::Options options)
    : file_(path, std::move(options)) {}

AtomicFileDevice::~AtomicFileDevice() {
    file_.cancel();
    if (isOpen()) QIODevice::close();
}

void AtomicFileDevice::openForWriting() {
    // Goes first: if it throws, the device stays closed and failure_ is unchanged.
    file_.open();
    failure_.reset();
    QIODevice::open(QIODevice::WriteOnly);
}

qint64 AtomicFileDevice::writeData(const char* data, qint64 length) {
    if (failure_) return -1;
    try {
        file_.write(QByteArrayView(data, length));
    } catch (const KestAtomicFileError& error) {
        failure_ = error;
        setErrorString(error.reason());
        return -1;
    }
    return length;
}

void AtomicFileDevice::throwIfFailed() {
    if (!failure_) return;
    const KestAtomicFileError failure = *failure_;
    // failure_ stays set, so a repeated call throws again.
    file_.cancel();
    throw failure;
}

void AtomicFileDevice::commit() {
    throwIfFailed();
    // If this throws, the device stays open until the destructor cancels and closes it.
    file_.commit();
    QIODevice::close();
}
