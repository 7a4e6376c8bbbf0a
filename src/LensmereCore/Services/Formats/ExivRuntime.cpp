#include "LensmereCore/Services/Formats/ExivRuntime.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <QFile>
#include <QStringDecoder>
#include <mutex>

Q_LOGGING_CATEGORY(lcLensmereMetadata, "lensmere.metadata", QtWarningMsg)

namespace {

void routeExivLog(int level, const char* message) {
    // Library chatter about odd files is expected on a photo viewer's input: debug level only.
    qCDebug(lcLensmereMetadata) << "exiv2" << level << message;
}

// The XMP toolkit calls this around every use of its shared state. It may re-enter.
void lockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

namespace ExivRuntime {

void ensureStarted() {
    static std::once_flag once;
    std::call_once(once, [] {
        static std::recursive_mutex xmpMutex;
        Exiv2::LogMsg::setHandler(routeExivLog);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        if (!Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpMutex))
            qCWarning(lcLensmereMetadata) << "the XMP toolkit did not start";
        // HEIF, AVIF and JPEG XL containers are read through exiv2's ISO media file support.
        Exiv2::enableBMFF(true);
    });
}

std::string encodedPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString decodeText(const std::string& bytes) {
    const std::string::size_type nul = bytes.find('\0');
    const QByteArray raw = QByteArray::fromStdString(nul == std::string::npos ? bytes : bytes.substr(0, nul));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(raw);
}

}  // namespace ExivRuntime
