#include "LensmereCore/Services/Creative/BatchRenamer.h"

#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Creative/BatchRenameJournal.h"
#include "LensmereCore/Services/Creative/CreativeSupport.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <dirent.h>
#include <sys/stat.h>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace CreativeSupport;

namespace {

// The file-name parts as the platform splits them: the extension follows the last dot, unless
// that dot starts the name or ends it.
struct NameParts {
    QString base;
    QString extension;
};

NameParts splitName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1) return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

QString gregorianDigits(const QDate& date) {
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}

// Whether names in `folder` are compared without letter case (FAT, exFAT, case-folding ext4
// folders): a file reached under its name with the case of its letters swapped is the same file.
bool folderIgnoresCase(const QString& folder, const QString& sampleName) {
    QString swapped = sampleName;
    for (QChar& character : swapped)
        character = character.isUpper() ? character.toLower() : character.toUpper();
    if (swapped == sampleName) return false;
    struct stat original {};
    struct stat other {};
    if (::lstat(QFile::encodeName(joined(folder, sampleName)).constData(), &original) != 0) return false;
    if (::lstat(QFile::encodeName(joined(folder, swapped)).constData(), &other) != 0) return false;
    return original.st_dev == other.st_dev && original.st_ino == other.st_ino;
}

// The names in `folder`, read once per preview (lower-cased where the folder ignores case), or none when it
// cannot be listed. A look-up of a name that is not there makes the file system search the whole folder, and a
// keystroke over a large folder would otherwise pay that search once per file.
std::optional<QSet<QString>> folderNames(const QString& folder, bool foldCase) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return std::nullopt;
    QSet<QString> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        names.insert(foldCase ? name.toLower() : name);
    }
    ::closedir(dir);
    return names;
}

// A preview standardises and splits every path of the plan several times on each keystroke, and most paths are
// already absolute and clean; these take such a path as it is and leave any other to the general rules.
bool isCleanAbsolute(const QString& path) {
    const qsizetype size = path.size();
    if (size < 2 || path.front() != QLatin1Char('/') || path.back() == QLatin1Char('/')) return false;
    // One pass: no empty segment ("//") and no "." or ".." segment.
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (path[i] != QLatin1Char('/')) continue;
        if (path[i + 1] == QLatin1Char('/')) return false;
        if (path[i + 1] != QLatin1Char('.')) continue;
        const qsizetype after = i + 2;
        if (after == size || path[after] == QLatin1Char('/')) return false;
        if (path[after] == QLatin1Char('.') && (after + 1 == size || path[after + 1] == QLatin1Char('/'))) return false;
    }
    return true;
}
QString standardizedQuickly(const QString& path) {
    return isCleanAbsolute(path) ? path : FolderBrowserService::standardizedPath(path);
}
// The folder and the name of a path that standardizedQuickly returned.
QString folderOfStandardized(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : folderOf(path);
}
QString nameOfStandardized(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool pathExists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;  // a dangling link is taken too
}

// Longest file name the file systems of Linux take, in bytes.
constexpr qsizetype kMaximumNameBytes = NAME_MAX;

// The hidden name of the first phase. The old name is shortened when the whole would be too
// long: the identifier alone already makes the name unique.
QString temporaryName(const QString& fileName) {
    const QString prefix = QString::fromLatin1(kRenameTemporaryPrefix) +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_');
    QString name = prefix + fileName;
    while (QFile::encodeName(name).size() > kMaximumNameBytes && name.size() > prefix.size()) {
        name.chop(1);
        if (name.size() > prefix.size() && name.back().isHighSurrogate()) name.chop(1);
    }
    return name;
}

// The pattern cut once into literal runs and tokens. Every file's name is then built in one pass over
// the pieces, so a value (an old name holding "{index}", a camera model holding "{date}") is copied as
// it stands and never read for tokens again.
enum class RenameToken { literal, name, index4, index3, index2, index, date, camera, width, height };

struct PatternPiece {
    RenameToken token = RenameToken::literal;
    qsizetype from = 0;  // a literal's run in the pattern
    qsizetype length = 0;
};

std::vector<PatternPiece> compilePattern(const QString& pattern) {
    static const std::pair<QLatin1String, RenameToken> tokens[] = {
        {QLatin1String("{name}"), RenameToken::name},       {QLatin1String("{index:04}"), RenameToken::index4},
        {QLatin1String("{index:03}"), RenameToken::index3}, {QLatin1String("{index:02}"), RenameToken::index2},
        {QLatin1String("{index}"), RenameToken::index},     {QLatin1String("{date}"), RenameToken::date},
        {QLatin1String("{camera}"), RenameToken::camera},   {QLatin1String("{width}"), RenameToken::width},
        {QLatin1String("{height}"), RenameToken::height},
    };
    std::vector<PatternPiece> pieces;
    qsizetype literalFrom = 0;
    const auto closeLiteral = [&](qsizetype at) {
        if (at > literalFrom) pieces.push_back({RenameToken::literal, literalFrom, at - literalFrom});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        bool matched = false;
        if (pattern[i] == QLatin1Char('{')) {
            for (const auto& [text, token] : tokens) {
                if (QStringView(pattern).mid(i).startsWith(text)) {
                    closeLiteral(i);
                    pieces.push_back({token, 0, 0});
                    i += text.size();
                    literalFrom = i;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) ++i;
    }
    closeLiteral(pattern.size());
    return pieces;
}

QString paddedNumber(qint64 number, int width) {
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

BatchRenamer::MetadataInspector defaultInspector() {
    const auto metadata = std::make_shared<const ImageMetadataService>();
    return [metadata](const QString& path) { return metadata->inspect(path); };
}

struct MetadataFacts {
    QString dateText;
    QString cameraText = QStringLiteral("Camera");
};

struct SizeFacts {
    QString widthText = QStringLiteral("0");
    QString heightText = QStringLiteral("0");
};

struct TokenFacts {
    MetadataFacts metadata;
    SizeFacts size;
};

// What identifies one version of a file: a file rewritten in place gets a new time or size.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Files per task of the pool when reading token facts.
constexpr int kFactChunk = 32;

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

}  // namespace

class BatchRenamer::FactCache {
public:
    // The cached facts of `path` at `stamp`, or none when the file changed or was never read.
    std::optional<MetadataFacts> metadata(const QString& path, const FileStamp& stamp) const {
        std::lock_guard lock(mutex_);
        const auto found = entries_.constFind(path);
        if (found == entries_.cend() || !(found->stamp == stamp)) return std::nullopt;
        return found->metadata;
    }
    std::optional<SizeFacts> size(const QString& path, const FileStamp& stamp) const {
        std::lock_guard lock(mutex_);
        const auto found = entries_.constFind(path);
        if (found == entries_.cend() || !(found->stamp == stamp)) return std::nullopt;
        return found->size;
    }
    void store(const QString& path, const FileStamp& stamp, const std::optional<MetadataFacts>& metadata,
               const std::optional<SizeFacts>& size) {
        std::lock_guard lock(mutex_);
        // A long session over many folders must not grow without end; starting over only costs one read each.
        if (entries_.size() >= kMaximumEntries && !entries_.contains(path)) entries_.clear();
        Entry& entry = entries_[path];
        if (!(entry.stamp == stamp)) entry = Entry{stamp, std::nullopt, std::nullopt};
        if (metadata) entry.metadata = metadata;
        if (size) entry.size = size;
    }
    std::atomic<int> metadataReads{0};

private:
    static constexpr qsizetype kMaximumEntries = 100000;
    struct Entry {
        FileStamp stamp;
        std::optional<MetadataFacts> metadata;
        std::optional<SizeFacts> size;
    };
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

BatchRenamer::BatchRenamer() : inspector_(defaultInspector()), cache_(std::make_shared<FactCache>()) {}

BatchRenamer::BatchRenamer(MetadataInspector inspector, InterruptionProbe probe)
    : inspector_(inspector ? std::move(inspector) : defaultInspector()),
      probe_(std::move(probe)),
      cache_(std::make_shared<FactCache>()) {}

int BatchRenamer::metadataReads() const {
    return cache_->metadataReads.load();
}

QString BatchRenamer::sanitizeFilenameToken(const QString& text) {
    static const QString forbidden = QStringLiteral("/:\\*?\"<>|") + QChar(u'\0') + QStringLiteral("\n\r\t");
    QString result = text;
    for (QChar& character : result) {
        if (forbidden.contains(character)) character = QLatin1Char('-');
    }
    qsizetype start = 0;
    qsizetype end = result.size();
    const auto trimmed = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
    while (start < end && trimmed(result[start]))
        ++start;
    while (end > start && trimmed(result[end - 1]))
        --end;
    return result.mid(start, end - start);
}

QList<BatchRenamePlanItem> BatchRenamer::preview(const QStringList& urls, const BatchRenameRule& rule) const {
    const QString pattern = rule.pattern.trimmed().isEmpty() ? QStringLiteral("{name}") : rule.pattern;
    const std::vector<PatternPiece> pieces = compilePattern(pattern);
    const auto uses = [&pieces](RenameToken a, RenameToken b) {
        return std::any_of(pieces.begin(), pieces.end(),
                           [&](const PatternPiece& p) { return p.token == a || p.token == b; });
    };
    const bool needsMetadata = uses(RenameToken::date, RenameToken::camera);
    const bool needsInfo = uses(RenameToken::width, RenameToken::height);
    const int total = static_cast<int>(urls.size());

    // The file facts the tokens need, read on every core.
    std::vector<TokenFacts> facts(static_cast<size_t>(total));
    if (needsMetadata || needsInfo) {
        const FolderBrowserService browser;
        // Files go to the pool in runs: once the facts are cached a file costs a stat and a look-up, far less
        // than handing it to a thread on its own.
        const int chunks = (total + kFactChunk - 1) / kFactChunk;
        const auto factOf = [&](int index) {
            TokenFacts fact;
            const QString& url = urls[index];
            const std::optional<FileStamp> stamp = stampOf(url);
            std::optional<MetadataFacts> metadata;
            std::optional<SizeFacts> size;
            if (stamp) {
                if (needsMetadata) metadata = cache_->metadata(url, *stamp);
                if (needsInfo) size = cache_->size(url, *stamp);
            }
            const bool readMetadata = needsMetadata && !metadata;
            const bool readSize = needsInfo && !size;
            if (readMetadata) {
                ++cache_->metadataReads;
                MetadataFacts read;
                const ExifMetadataReport report = inspector_(url);
                if (report.captureDate && report.captureDate->size() >= 10) {
                    read.dateText = report.captureDate->left(10).remove(QLatin1Char(':'));
                } else {
                    const QFileInfo file(url);
                    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
                    read.dateText =
                        gregorianDigits(modified.isValid() ? modified.toLocalTime().date() : QDate::currentDate());
                }
                if (report.cameraModel && !report.cameraModel->isEmpty())
                    read.cameraText = sanitizeFilenameToken(*report.cameraModel);
                metadata = read;
            }
            if (readSize) {
                SizeFacts read;
                if (const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(url)) {
                    read.widthText = QString::number(info->pixelWidth);
                    read.heightText = QString::number(info->pixelHeight);
                }
                size = read;
            }
            // A file that cannot be stat'ed is read every time: there is nothing to tell its versions apart.
            if (stamp && (readMetadata || readSize))
                cache_->store(url, *stamp, readMetadata ? metadata : std::nullopt, readSize ? size : std::nullopt);
            if (metadata) fact.metadata = *metadata;
            if (size) fact.size = *size;
            return fact;
        };
        KestParallel::orderedMap(
            KestParallel::Pool::background, chunks, KestParallel::defaultWindow() * 4,
            [&](int chunk) {
                std::vector<TokenFacts> run;
                const int end = std::min(total, (chunk + 1) * kFactChunk);
                for (int index = chunk * kFactChunk; index < end; ++index)
                    run.push_back(factOf(index));
                return run;
            },
            [&](int chunk, std::vector<TokenFacts> run) {
                for (size_t i = 0; i < run.size(); ++i)
                    facts[static_cast<size_t>(chunk * kFactChunk) + i] = std::move(run[i]);
            });
    }

    // Item ids: one random identifier per preview, told apart by the item's position. A random identifier of
    // its own for every item costs the processor's random source once per file on each keystroke.
    const QUuid batchId = QUuid::createUuid();
    const auto itemId = [&batchId](int index) {
        QUuid id = batchId;
        id.data1 ^= quint32(index);
        return id;
    };
    QList<BatchRenamePlanItem> items;
    items.reserve(urls.size());
    for (int index = 0; index < total; ++index) {
        const QString& url = urls[index];
        const QString fileName = lastComponent(url);
        NameParts parts = splitName(fileName);
        QString base = parts.base;
        if (!rule.findText.isEmpty()) base.replace(rule.findText, rule.replaceText, Qt::CaseSensitive);

        const TokenFacts& fact = facts[static_cast<size_t>(index)];
        const qint64 number = qint64(index) + rule.startIndex;
        QString name;
        name.reserve(pattern.size() + base.size());
        for (const PatternPiece& piece : pieces) {
            switch (piece.token) {
                case RenameToken::literal:
                    name.append(QStringView(pattern).mid(piece.from, piece.length));
                    break;
                case RenameToken::name:
                    name.append(base);
                    break;
                case RenameToken::index4:
                    name.append(paddedNumber(number, 4));
                    break;
                case RenameToken::index3:
                    name.append(paddedNumber(number, 3));
                    break;
                case RenameToken::index2:
                    name.append(paddedNumber(number, 2));
                    break;
                case RenameToken::index:
                    name.append(QString::number(number));
                    break;
                case RenameToken::date:
                    name.append(fact.metadata.dateText);
                    break;
                case RenameToken::camera:
                    name.append(fact.metadata.cameraText);
                    break;
                case RenameToken::width:
                    name.append(fact.size.widthText);
                    break;
                case RenameToken::height:
                    name.append(fact.size.heightText);
                    break;
            }
        }
        name = sanitizeFilenameToken(name);
        // The fallback is sanitised too: a replacement may have put "/" or ".." into the base name.
        if (name.isEmpty()) name = sanitizeFilenameToken(base);
        // Nothing usable at all: the file keeps its name.
        if (name.isEmpty()) name = parts.base;

        switch (rule.caseTransform) {
            case RenameCaseTransform::keep:
                break;
            case RenameCaseTransform::lowercase:
                name = name.toLower();
                break;
            case RenameCaseTransform::uppercase:
                name = name.toUpper();
                break;
        }
        const QString proposed = parts.extension.isEmpty() ? name : name + QLatin1Char('.') + parts.extension;
        const QString source = standardizedQuickly(url);
        items.append(
            BatchRenamePlanItem{itemId(index), url, proposed, joined(folderOfStandardized(source), proposed), false});
    }

    // Conflict keys: the exact path where the file system tells letter case apart (as Linux file
    // systems do), the lower-cased path where it does not.
    QHash<QString, bool> ignoresCase;
    const auto key = [&ignoresCase](const QString& path, const QString& sampleName) {
        const QString standardized = standardizedQuickly(path);
        const QString folder = folderOfStandardized(standardized);
        auto found = ignoresCase.find(folder);
        if (found == ignoresCase.end()) found = ignoresCase.insert(folder, folderIgnoresCase(folder, sampleName));
        return found.value() ? standardized.toLower() : standardized;
    };
    QHash<QString, int> destinationCounts;
    QSet<QString> sourceKeys;
    QStringList sourceKeyList;
    QStringList destinationKeyList;
    for (const BatchRenamePlanItem& item : std::as_const(items)) {
        const QString sampleName = nameOfStandardized(standardizedQuickly(item.sourceURL));
        sourceKeyList.append(key(item.sourceURL, sampleName));
        destinationKeyList.append(key(item.destinationURL, sampleName));
        sourceKeys.insert(sourceKeyList.back());
        ++destinationCounts[destinationKeyList.back()];
    }
    // Whether a file outside the batch already has the destination's name (a dangling link counts too).
    QHash<QString, std::optional<QSet<QString>>> listings;
    const auto taken = [&](const QString& destination) {
        const QString standardized = standardizedQuickly(destination);
        const QString folder = folderOfStandardized(standardized);
        const bool foldCase = ignoresCase.value(folder, false);
        auto listing = listings.find(folder);
        if (listing == listings.end()) listing = listings.insert(folder, folderNames(folder, foldCase));
        if (!listing.value()) return pathExists(destination);
        const QString name = nameOfStandardized(standardized);
        return listing.value()->contains(foldCase ? name.toLower() : name);
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& destinationKey = destinationKeyList[i];
        if (destinationCounts.value(destinationKey) > 1) {
            items[i].hasConflict = true;
        } else if (destinationKey != sourceKeyList[i] && !sourceKeys.contains(destinationKey) &&
                   taken(items[i].destinationURL)) {
            items[i].hasConflict = true;
        }
    }
    return items;
}

BatchRenameOutcome BatchRenamer::execute(const QList<BatchRenamePlanItem>& items) const {
    struct Move {
        QString source;
        QString temporary;
        QString destination;
        enum class At { atSource, atTemporary, atDestination } at = At::atSource;
    };
    std::vector<Move> moves;
    for (const BatchRenamePlanItem& item : items) {
        const QString source = FolderBrowserService::standardizedPath(item.sourceURL);
        const QString destination = FolderBrowserService::standardizedPath(item.destinationURL);
        if (item.hasConflict || source == destination) continue;
        moves.push_back({source, joined(folderOf(source), temporaryName(lastComponent(source))), destination});
    }
    const int itemCount = static_cast<int>(items.size());
    if (moves.empty()) return {0, itemCount, {}};

    // One journal per folder, each listing the moves in it by name (a destination is always in its
    // source's folder). An earlier batch there that ended half-way is put right first; a file it
    // cannot bring back stays in its journal and does not stop this batch.
    std::map<QString, QList<BatchRenameJournal::Entry>> byFolder;
    for (const Move& move : moves) {
        byFolder[folderOf(move.source)].append(
            {lastComponent(move.source), lastComponent(move.temporary), lastComponent(move.destination)});
    }
    std::vector<std::unique_ptr<BatchRenameJournal>> journals;
    const auto forEachJournal = [&journals](void (BatchRenameJournal::*step)()) {
        for (const std::unique_ptr<BatchRenameJournal>& journal : journals)
            (journal.get()->*step)();
    };
    for (const auto& [folder, entries] : byFolder) {
        try {
            recover(folder);
        } catch (const FileMoveError&) {
        }
        try {
            journals.push_back(BatchRenameJournal::begin(folder, entries));
        } catch (const FileMoveError&) {
            // Nothing has moved yet: the journals of the other folders go too.
            forEachJournal(&BatchRenameJournal::finish);
            throw;
        }
    }

    // Takes back every move made, newest first, and throws `failure` with whatever stays moved.
    const auto rollBack = [&](FileMoveError failure) {
        forEachJournal(&BatchRenameJournal::markRollback);
        for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
            if (move->at != Move::At::atDestination) continue;
            try {
                NoReplaceMove::move(move->destination, move->temporary);
                move->at = Move::At::atTemporary;
            } catch (const FileMoveError&) {
            }
        }
        bool stillHidden = false;
        for (Move& move : moves) {
            if (move.at != Move::At::atTemporary) continue;
            try {
                NoReplaceMove::move(move.temporary, move.source);
                move.at = Move::At::atSource;
            } catch (const FileMoveError&) {
                stillHidden = true;
            }
        }
        for (const Move& move : moves) {
            if (move.at == Move::At::atTemporary) failure.remainingMoves.append({move.source, move.temporary});
            if (move.at == Move::At::atDestination) failure.remainingMoves.append({move.source, move.destination});
        }
        // A file still hidden keeps its journal, so the next start can bring it back.
        if (!stillHidden) forEachJournal(&BatchRenameJournal::finish);
        throw failure;
    };

    for (Move& move : moves) {
        try {
            NoReplaceMove::move(move.source, move.temporary);
            move.at = Move::At::atTemporary;
        } catch (const FileMoveError& error) {
            // Reported under the names the caller knows, not the hidden one.
            rollBack(FileMoveError(move.source, move.destination, error.errorNumber()));
        }
    }
    if (probe_ && probe_(0)) {
        forEachJournal(&BatchRenameJournal::abandon);
        return {};
    }
    forEachJournal(&BatchRenameJournal::markPlacing);
    BatchRenameOutcome outcome;
    for (Move& move : moves) {
        const int placed = static_cast<int>(outcome.undoPairs.size());
        if (placed > 0 && probe_ && probe_(placed)) {
            forEachJournal(&BatchRenameJournal::abandon);
            return {};
        }
        try {
            NoReplaceMove::move(move.temporary, move.destination);
            move.at = Move::At::atDestination;
        } catch (const FileMoveError& error) {
            // Reported under the names the caller knows, not the hidden one.
            rollBack(FileMoveError(move.source, move.destination, error.errorNumber()));
        }
        outcome.undoPairs.append({move.source, move.destination});
    }
    forEachJournal(&BatchRenameJournal::finish);
    outcome.renamedCount = static_cast<int>(outcome.undoPairs.size());
    outcome.skippedCount = itemCount - static_cast<int>(moves.size());
    return outcome;
}

int BatchRenamer::undo(const QList<RenameUndoPair>& pairs) const {
    QList<BatchRenamePlanItem> items;
    items.reserve(pairs.size());
    for (const RenameUndoPair& pair : pairs)
        items.append(BatchRenamePlanItem{QUuid::createUuid(), pair.to, lastComponent(pair.from), pair.from, false});
    return execute(items).renamedCount;
}

int BatchRenamer::recover(const QString& folder) {
    return BatchRenameJournal::recover(folder);
}
