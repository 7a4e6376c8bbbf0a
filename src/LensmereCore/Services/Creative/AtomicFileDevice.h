#pragma once
// A write-only device over the kit's atomic writer, for writers that want a QIODevice (the PDF
// writer). Every byte goes through KestAtomicFile, so the destination is a regular file or a new
// name, and nothing appears at the path until `commit`. A writer that ignores a failed write
// (QPdfWriter does) cannot hide it: the first failure is kept and `commit` throws it.
//
// Threading: one device belongs to one thread. Failure: `open` and `commit` throw
// KestAtomicFileError with the system's reason; after a failed write every later write fails.
#include "KestKit/Utilities/KestAtomicFile.h"

#include <QIODevice>
#include <optional>

class AtomicFileDevice final : public QIODevice {
public:
    explicit AtomicFileDevice(const QString& path, KestAtomicFile::Options options = {});
    ~AtomicFileDevice() override;  // an uncommitted file is discarded

    // Opens for writing; throws where the destination or its folder refuses.
    void openForWriting();
    // Throws the first failed write, if any (the file is then discarded).
    void throwIfFailed();
    // Throws the first failed write, else puts the complete file in place.
    void commit();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    KestAtomicFile file_;
    std::optional<KestAtomicFileError> failure_;
};
