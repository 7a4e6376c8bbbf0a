#include "LensmereCore/Services/Creative/BatchRenameJournal.h"

#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "LensmereCore/Services/Creative/CreativeSupport.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cerrno>
#include <optional>

using namespace CreativeSupport;

namespace {

// A journal lists one batch's moves in one folder: a few hundred bytes per file.
constexpr qint64 kMaximumJournalBytes = qint64(64) << 20;
constexpr char kPlacingLine[] = "placing";
constexpr char kRollbackLine[] = "rollback";

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

bool writeAll(int descriptor, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += count;
    }
    return true;
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

// A name the journal may move: one plain component of its own folder.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

enum class Direction { back, forward };

struct ReadJournal {
    QList<BatchRenameJournal::Entry> entries;
    Direction direction = Direction::back;
};

// The journal's moves and where an interrupted batch goes from here; none for a text that is not a
// journal of ours (it is then left alone).
std::optional<ReadJournal> parse(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    const QJsonDocument document = QJsonDocument::fromJson(lines.value(0));
    if (!document.isObject()) return std::nullopt;
    const QJsonValue moves = document.object().value(QLatin1String("moves"));
    if (!moves.isArray()) return std::nullopt;
    ReadJournal journal;
    for (const QJsonValue& value : moves.toArray()) {
        const QJsonObject move = value.toObject();
        BatchRenameJournal::Entry entry{move.value(QLatin1String("from")).toString(),
                                        move.value(QLatin1String("temporary")).toString(),
                                        move.value(QLatin1String("to")).toString()};
        if (!plainName(entry.source) || !plainName(entry.destination) || !plainName(entry.temporary) ||
            !entry.temporary.startsWith(QLatin1String(kRenameTemporaryPrefix)))
            return std::nullopt;
        journal.entries.append(entry);
    }
    // The last phase line decides.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == kPlacingLine) journal.direction = Direction::forward;
        if (lines[i] == kRollbackLine) journal.direction = Direction::back;
    }
    return journal;
}

// An exclusive lock on the journal at `path`, or -1 when it is held by a running batch, is gone,
// or is not a regular file.
int lockEnded(const QString& path) {
    const int descriptor = ::open(nativePath(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    // Removed by its batch between the open and the lock: that batch ended cleanly.
    if (::fstat(descriptor, &info) != 0 || info.st_nlink == 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

QByteArray readAll(int descriptor) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(buffer, count);
        if (bytes.size() > kMaximumJournalBytes) return {};
    }
    return bytes;
}

}  // namespace

std::unique_ptr<BatchRenameJournal> BatchRenameJournal::begin(const QString& folder, const QList<Entry>& entries) {
    QJsonArray moves;
    for (const Entry& entry : entries) {
        moves.append(QJsonObject{{QStringLiteral("from"), entry.source},
                                 {QStringLiteral("temporary"), entry.temporary},
                                 {QStringLiteral("to"), entry.destination}});
    }
    const QByteArray content =
        QJsonDocument(QJsonObject{{QStringLiteral("moves"), moves}}).toJson(QJsonDocument::Compact) + '\n';

    const QString name =
        QString::fromLatin1(kRenameJournalPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString partial = joined(folder, name + QStringLiteral(".tmp"));
    const QString path = joined(folder, name + QStringLiteral(".json"));
    const auto fail = [&](int error) -> std::unique_ptr<BatchRenameJournal> {
        const Entry& first = entries.front();
        throw FileMoveError(joined(folder, first.source), joined(folder, first.destination), error);
    };

    const int descriptor =
        ::open(nativePath(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return fail(errno);
    // Locked before it gets its real name, so no other start ever sees it unlocked while this batch
    // runs. A file system without locks (some network shares) still gets the journal: its batches
    // are then never recovered by another start, which cannot tell them from running ones.
    if (::flock(descriptor, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
        const int error = errno;
        ::unlink(nativePath(partial).constData());
        ::close(descriptor);
        return fail(error);
    }
    if (!writeAll(descriptor, content) || ::fdatasync(descriptor) != 0 ||
        ::rename(nativePath(partial).constData(), nativePath(path).constData()) != 0) {
        const int error = errno;
        ::unlink(nativePath(partial).constData());
        ::close(descriptor);
        return fail(error);
    }
    return std::unique_ptr<BatchRenameJournal>(new BatchRenameJournal(path, descriptor));
}

void BatchRenameJournal::append(const char* line) {
    if (descriptor_ < 0) return;
    // A phase line that cannot be written leaves the journal one phase behind; its recovery then
    // still brings every file out of hiding.
    writeAll(descriptor_, QByteArray(line) + '\n');
}

void BatchRenameJournal::markPlacing() {
    append(kPlacingLine);
}

void BatchRenameJournal::markRollback() {
    append(kRollbackLine);
}

void BatchRenameJournal::finish() {
    if (descriptor_ < 0) return;
    // Removed while still locked, so no start can take it for an ended batch in between.
    ::unlink(nativePath(path_).constData());
    ::close(descriptor_);
    descriptor_ = -1;
}

void BatchRenameJournal::abandon() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    descriptor_ = -1;
}

BatchRenameJournal::~BatchRenameJournal() {
    abandon();
}

int BatchRenameJournal::recover(const QString& folder) {
    const QDir directory(folder);
    const QStringList names = directory.entryList({QString::fromLatin1(kRenameJournalPrefix) + QLatin1Char('*')},
                                                  QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int moved = 0;
    std::optional<FileMoveError> failure;
    for (const QString& name : names) {
        const QString path = joined(folder, name);
        const int descriptor = lockEnded(path);
        if (descriptor < 0) continue;
        if (name.endsWith(QLatin1String(".tmp"))) {
            // Its batch ended before it moved anything.
            ::unlink(nativePath(path).constData());
            ::close(descriptor);
            continue;
        }
        if (!name.endsWith(QLatin1String(".json"))) {
            ::close(descriptor);
            continue;
        }
        const std::optional<ReadJournal> journal = parse(readAll(descriptor));
        if (!journal) {
            ::close(descriptor);
            continue;
        }
        bool stillHidden = false;
        for (const Entry& entry : journal->entries) {
            const QString temporary = joined(folder, entry.temporary);
            if (!exists(temporary)) continue;  // moved on before the batch ended
            const QString source = joined(folder, entry.source);
            const QString destination = joined(folder, entry.destination);
            const QString first = journal->direction == Direction::forward ? destination : source;
            const QString second = journal->direction == Direction::forward ? source : destination;
            try {
                NoReplaceMove::move(temporary, first);
                ++moved;
                continue;
            } catch (const FileMoveError&) {
            }
            try {
                NoReplaceMove::move(temporary, second);
                ++moved;
            } catch (const FileMoveError& error) {
                stillHidden = true;
                // Named as the user knows the file, not by its hidden name.
                if (!failure) failure = FileMoveError(source, first, error.errorNumber());
            }
        }
        if (!stillHidden) ::unlink(nativePath(path).constData());
        ::close(descriptor);
    }
    if (failure) throw *failure;
    return moved;
}
