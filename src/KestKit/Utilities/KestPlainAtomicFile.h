#pragma once
// The core of KestAtomicFile without Qt, on the file system's bytes: every rule of the atomic
// replacement lives here (an unnamed file linked into place, the hidden name under a lock where
// the file system has none, the sweep of abandoned ones, the kept mode and owner, fdatasync before
// the file is put in place). KestAtomicFile is its Qt form and says what it guarantees; the
// command-line program's thin front end writes with this directly.
// Failure: every step throws KestPlainAtomicFileError, whose what() is "Could not write “path”:
// reason"; nothing is left behind and the old file is untouched.
// Threading: one object belongs to one thread; independent objects may write at once.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

class KestPlainAtomicFileError : public std::exception {
public:
    // open: the destination or its folder refused; write and flush: the bytes did not reach the
    // disk; commit: the finished file could not be put in place.
    enum class Stage { open, write, flush, commit };
    KestPlainAtomicFileError(Stage stage, const std::string& path, std::string reason, bool nameTaken = false);

    const char* what() const noexcept override { return description_.c_str(); }
    Stage stage() const { return stage_; }
    const std::string& reason() const { return reason_; }
    // The path as the writer was given it.
    const std::string& path() const { return path_; }
    bool nameTaken() const { return nameTaken_; }

private:
    Stage stage_;
    std::string path_;
    std::string reason_;
    std::string description_;
    bool nameTaken_;
};

class KestPlainAtomicFile final {
public:
    struct Options {
        bool createFolders = false;
        std::string hiddenPrefix = ".kest_write_";
        bool neverReplace = false;
        std::optional<unsigned> creationMode = std::nullopt;
    };

    KestPlainAtomicFile(std::string path, Options options);
    ~KestPlainAtomicFile();  // an uncommitted write is discarded
    KestPlainAtomicFile(const KestPlainAtomicFile&) = delete;
    KestPlainAtomicFile& operator=(const KestPlainAtomicFile&) = delete;

    void open();
    void write(std::string_view bytes);
    int descriptor() const { return fd_; }
    // Such a writer's word that the file's bytes before `end` are written (write() says it
    // itself), so their write-back may start. It may come from the thread the writer runs on while
    // this object's thread waits for it. Never fails: the flush at commit reports what did not reach the disk.
    void writtenThrough(long long end) noexcept;
    void commit();
    void cancel() noexcept;

    // open, write, commit in one call.
    static void write(const std::string& path, std::string_view bytes, const Options& options);

    // "Could not write “path”: reason" — the one text of a failed write.
    static std::string errorText(std::string_view path, std::string_view reason);

private:
    [[noreturn]] void fail(KestPlainAtomicFileError::Stage stage, const std::string& reason);
    [[noreturn]] void failNameTaken(KestPlainAtomicFileError::Stage stage);
    void applyCreationMode();

    std::string path_;    // as given, for the error text
    std::string target_;  // symbolic links resolved
    Options options_;
    int fd_ = -1;
    long long appended_ = 0;         // bytes put by write()
    long long writeBackFrom_ = 0;    // the bytes before it are on their way to the disk
    long long writeBackWaited_ = 0;  // the bytes before it are on the disk
    std::string hiddenPath_;         // empty for an unnamed file
    bool replaces_ = false;
    unsigned keepMode_ = 0;
    unsigned keepOwner_ = 0;
    unsigned keepGroup_ = 0;
};
