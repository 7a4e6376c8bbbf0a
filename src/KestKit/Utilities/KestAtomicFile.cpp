/*
 * Carries Qt strings and byte views to KestPlainAtomicFile, which does the file work, and turns
 * its failures into KestAtomicFileError. A writer is used in the order open, write, commit; each
 * step forwards to the core and passes a caught error to rethrow, which puts the caller's own path
 * into the message.
 */
#include "KestKit/Utilities/KestAtomicFile.h"

#include <QFile>

namespace {

// The prefix becomes part of a file name, so it is encoded the way the destination path is.
KestPlainAtomicFile::Options plainOptions(const KestAtomicFile::Options& options) {
    return KestPlainAtomicFile::Options{
        .createFolders = options.createFolders,
        .hiddenPrefix = QFile::encodeName(options.hiddenPrefix).toStdString(),
        .neverReplace = options.neverReplace,
        .creationMode = options.creationMode,
    };
}

KestAtomicFileError::Stage stageOf(KestPlainAtomicFileError::Stage stage) {
    switch (stage) {
        case KestPlainAtomicFileError::Stage::open:
            return KestAtomicFileError::Stage::open;
        case KestPlainAtomicFileError::Stage::write:
            return KestAtomicFileError::Stage::write;
        case KestPlainAtomicFileError::Stage::flush:
            return KestAtomicFileError::Stage::flush;
        case KestPlainAtomicFileError::Stage::commit:
            return KestAtomicFileError::Stage::commit;
    }
    return KestAtomicFileError::Stage::open;
}

}  // namespace

// The base class is built first, so errorText reads reason before it is moved into reason_.
KestAtomicFileError::KestAtomicFileError(Stage stage, const QString& path, QString reason)
    : KestError(KestAtomicFile::errorText(path, reason)), stage_(stage), reason_(std::move(reason)) {}

QString KestAtomicFile::errorText(const QString& path, const QString& reason) {
    return QString::fromStdString(KestPlainAtomicFile::errorText(path.toStdString(), reason.toStdString()));
}

KestAtomicFile::KestAtomicFile(QString path) : KestAtomicFile(std::move(path), Options()) {}

// path_ is declared before core_ and so is filled first; core_ must read path_, because the path
// argument has already been moved from.
KestAtomicFile::KestAtomicFile(QString path, Options options)
    : path_(std::move(path)), core_(QFile::encodeName(path_).toStdString(), plainOptions(options)) {}

KestAtomicFile::~KestAtomicFile() = default;

// With no writer object to supply the original QString, the path is decoded from the bytes the
// plain error holds.
KestAtomicFileError KestAtomicFileError::fromPlain(const KestPlainAtomicFileError& error) {
    return converted(error, QFile::decodeName(error.path().c_str()));
}

KestAtomicFileError KestAtomicFileError::converted(const KestPlainAtomicFileError& error, const QString& path) {
    KestAtomicFileError result(stageOf(error.stage()), path, QString::fromLocal8Bit(error.reason().c_str()));
    // The constructor leaves this flag false, so without the copy a neverReplace caller could not
    // tell a taken name from other failures.
    result.nameTaken_ = error.nameTaken();
    return result;
}

void KestAtomicFile::rethrow(const KestPlainAtomicFileError& error) const {
    // The path as this writer was given it, for the error text.
    throw KestAtomicFileError::converted(error, path_);
}

void KestAtomicFile::cancel() noexcept {
    core_.cancel();
}

void KestAtomicFile::open() {
    try {
        core_.open();
    } catch (const KestPlainAtomicFileError& error) {
        rethrow(error);
    }
}

void KestAtomicFile::write(QByteArrayView bytes) {
    try {
        core_.write(std::string_view(bytes.data(), size_t(bytes.size())));
    } catch (const KestPlainAtomicFileError& error) {
        rethrow(error);
    }
}

void KestAtomicFile::commit() {
    try {
        core_.commit();
    } catch (const KestPlainAtomicFileError& error) {
        rethrow(error);
    }
}

// If a step throws, the local writer is destroyed on the way out, which discards the uncommitted
// bytes.
void KestAtomicFile::write(const QString& path, QByteArrayView bytes, const Options& options) {
    KestAtomicFile file(path, options);
    file.open();
    file.write(bytes);
    file.commit();
}

void KestAtomicFile::write(const QString& path, QByteArrayView bytes) {
    write(path, bytes, Options());
}
