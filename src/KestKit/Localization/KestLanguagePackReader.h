#pragma once
// Reading language packs from disk, shared by the kit's localization store and the application's
// string table, which agree on files and folders but each take the content their own way.
//
// A pack of one language is "<code>.json.lzfse" (LZFSE-compressed) or "<code>.json" (plain UTF-8)
// in one of several folders. `visitPacks` walks the folders from the lowest precedence to the
// highest and, in each, offers the compressed file and then the plain one to the caller's `take`,
// which says whether the document gave it something; a document that did ends that folder, so a
// usable compressed pack hides the plain file beside it.
//
// Outside input is bounded: a file or decompressed stream above `maximumPackBytes` is refused
// before it is parsed. Threading: no state; safe from any thread. Failure: `visitPacks` skips a
// missing, unreadable, oversized, corrupt or non-object file silently; `readDocument` throws
// `KestLanguagePackError` for callers that report.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The folders packs are searched in, other than the ones a caller registers. Default values come
// from `standard()`: the user's data folder and the program's shipped packs.
struct KestLanguagePackFolders {
    QString applicationSupport;  // ~/.local/share: holds "Kestrolyn/Localizations[/Custom]"
    QString installedPacks;      // <program>/../share/lensmere/Localizations; "" without a program
    QString buildTreePacks;      // <program>/../resources/Localizations: a build folder inside the source tree

    // Computed at every call; no folder is created.
    static KestLanguagePackFolders standard();
    QString customFolder() const;       // "Kestrolyn/Localizations/Custom" under applicationSupport
    QString sharedSuiteFolder() const;  // "Kestrolyn/Localizations" under applicationSupport
};

namespace KestLanguagePackReader {

// Large enough for every text of the suite many times over; small enough that a hostile file
// cannot exhaust memory while being parsed.
inline constexpr qsizetype maximumPackBytes = 16 * 1024 * 1024;

// "<code>.json.lzfse", then "<code>.json".
QStringList fileNames(const QString& code);

// Whether the file name's last extension is "lzfse", in any letter case.
bool isCompressedName(const QString& path);

// The document in a file: read whole, decompressed when its name ends in ".lzfse", parsed as one
// JSON object. Throws KestLanguagePackError.
QJsonObject readDocument(const QString& path);
// The same for bytes already in memory. Throws KestLanguagePackError.
QJsonObject parseDocument(const QByteArray& bytes, bool compressed);

// An object whose every value is a string, as a table; none for anything else.
std::optional<QHash<QString, QString>> stringTable(const QJsonValue& value);

// Offers each folder's pack of `code` to `take`, folders visited from the last of
// `foldersHighestFirst` to the first. `take` returns true when the document gave content.
void visitPacks(const QStringList& foldersHighestFirst, const QString& code,
                const std::function<bool(const QJsonObject& document)>& take);

}  // namespace KestLanguagePackReader
