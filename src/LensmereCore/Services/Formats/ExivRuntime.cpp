/*
 * Bridges Qt callers to ExivStart and the plain text rules: strings and paths are converted here,
 * and start-up passes a handler that turns ExivStart's log messages into Qt debug messages.
 */
#include "LensmereCore/Services/Formats/ExivRuntime.h"

#include "KestKit/Utilities/KestPlainText.h"
#include "LensmereCore/Services/Formats/ExivStart.h"

#include <QFile>
#include <QStringDecoder>

// The threshold is warning while logToCategory sends at debug level, so messages stay hidden until
// a logging rule enables debug for this category.
Q_LOGGING_CATEGORY(lcLensmereMetadata, "lensmere.metadata", QtWarningMsg)

namespace {

void logToCategory(const std::string& message) {
    qCDebug(lcLensmereMetadata).noquote() << QString::fromStdString(message);
}

}  // namespace

namespace ExivRuntime {

void ensureStarted() {
    ExivStart::ensureStarted(logToCategory);
}

std::string encodedPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString decodeText(const std::string& bytes) {
    return fromPlainText(KestPlainText::decodeStoredText(bytes));
}

QString fromPlainText(std::string_view text) {
    // Every character kept, a leading U+FEFF too: the plain rules have already dropped what they drop.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(text.data(), qsizetype(text.size())));
}

}  // namespace ExivRuntime
