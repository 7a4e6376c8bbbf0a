/*
 * Finds language packs, reads them under a size bound and hands their JSON objects to the caller.
 * visitPacks goes through the folders and candidate names, readDocument checks and loads one file,
 * and parseDocument decompresses and parses its bytes. Failures travel as KestLanguagePackError:
 * parseDocument throws without a path, readDocument adds it, and visitPacks drops the error and
 * goes on to the next candidate.
 */
#include "KestKit/Localization/KestLanguagePackReader.h"

#include "KestKit/Localization/KestLanguagePackError.h"
#include "KestKit/Utilities/KestLZFSE.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

using Kind = KestLanguagePackError::Kind;

KestLanguagePackFolders KestLanguagePackFolders::standard() {
    KestLanguagePackFolders folders;
    folders.applicationSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt gives an empty text when it cannot determine the location. Without this fallback the
    // suite's folder would be built from the root directory.
    if (folders.applicationSupport.isEmpty()) {
        folders.applicationSupport = QDir::homePath() + QStringLiteral("/.local/share");
    }
    // applicationDirPath() needs an application object; without one there is no program folder.
    if (QCoreApplication::instance() != nullptr) {
        // Both folders hang on the program's own directory, not the working directory: a program
        // in /opt/app/bin gets /opt/app/resources/Localizations for the build tree. Neither is
        // checked for existence here.
        const QDir programDir(QCoreApplication::applicationDirPath());
        folders.installedPacks =
            QDir::cleanPath(programDir.absoluteFilePath(QStringLiteral("../share/lensmere/Localizations")));
        folders.buildTreePacks =
            QDir::cleanPath(programDir.absoluteFilePath(QStringLiteral("../resources/Localizations")));
    }
    return folders;
}

QString KestLanguagePackFolders::customFolder() const {
    return sharedSuiteFolder() + QStringLiteral("/Custom");
}

QString KestLanguagePackFolders::sharedSuiteFolder() const {
    return QDir::cleanPath(applicationSupport + QStringLiteral("/Kestrolyn/Localizations"));
}

namespace KestLanguagePackReader {

// The order is a preference: visitPacks tries the compressed name before the plain one.
QStringList fileNames(const QString& code) {
    return {code + QStringLiteral(".json.lzfse"), code + QStringLiteral(".json")};
}

bool isCompressedName(const QString& path) {
    // suffix() is only what follows the last dot, so "de.json.lzfse" gives "lzfse" and "de.json"
    // gives "json".
    return QFileInfo(path).suffix().compare(QLatin1String("lzfse"), Qt::CaseInsensitive) == 0;
}

QJsonObject parseDocument(const QByteArray& bytes, bool compressed) {
    // Callers may bring bytes that no file check has seen. This is also where the one extra byte
    // read by readDocument gets an oversized file refused.
    if (bytes.size() > maximumPackBytes) throw KestLanguagePackError(Kind::tooLarge, QString());
    QByteArray json = bytes;
    if (compressed) {
        std::optional<QByteArray> decoded = KestLZFSE::decode(bytes, maximumPackBytes);
        if (!decoded) throw KestLanguagePackError(Kind::badCompression, QString());
        json = std::move(*decoded);
    }
    // Editors on other systems like to start UTF-8 files with a byte-order mark.
    if (json.startsWith("\xEF\xBB\xBF")) json.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON is not enough: a document whose top level is an array is refused with the same
    // kind.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw KestLanguagePackError(Kind::notJSON, QString());
    }
    return document.object();
}

QJsonObject readDocument(const QString& path) {
    const QFileInfo info(path);
    // Only regular files: opening a FIFO of that name would block the caller.
    if (!info.isFile()) throw KestLanguagePackError(Kind::unreadable, path);
    if (info.size() > maximumPackBytes) throw KestLanguagePackError(Kind::tooLarge, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw KestLanguagePackError(Kind::unreadable, path);
    // Read one byte past the bound so that a file that grew after the size check is still refused.
    const QByteArray bytes = file.read(maximumPackBytes + 1);
    // A failed read returns short or empty data and does not throw, so only the error state tells
    // it from a small file.
    if (file.error() != QFileDevice::NoError) throw KestLanguagePackError(Kind::unreadable, path);
    try {
        return parseDocument(bytes, isCompressedName(path));
    } catch (const KestLanguagePackError& error) {
        // Keeps the kind and adds the path, which parseDocument does not know, so the message can
        // name the file.
        throw KestLanguagePackError(error.kind(), path);
    }
}

// All or nothing: {"a": "x", "b": 3} gives none because of the number, while an empty object gives
// an empty table.
std::optional<QHash<QString, QString>> stringTable(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return std::nullopt;
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

void visitPacks(const QStringList& foldersHighestFirst, const QString& code,
                const std::function<bool(const QJsonObject& document)>& take) {
    const QStringList names = fileNames(code);
    // Walks from lowest to highest priority, so a caller that writes each document's entries over
    // the earlier ones ends with the highest folder winning.
    for (auto folder = foldersHighestFirst.crbegin(); folder != foldersHighestFirst.crend(); ++folder) {
        // An empty path would make QDir mean the working directory, and packs lying there would be
        // picked up.
        if (folder->isEmpty()) continue;
        const QDir dir(*folder);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            if (!QFileInfo::exists(path)) continue;
            QJsonObject document;
            try {
                document = readDocument(path);
            } catch (const KestLanguagePackError&) {
                continue;  // the folder's other name may still serve
            }
            // Accepting ends only this folder, and the next one is still visited. When `take`
            // returns false, the folder's other name gets its turn.
            if (take(document)) break;
        }
    }
}

}  // namespace KestLanguagePackReader
