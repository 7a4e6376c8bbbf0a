#pragma once
// The command line's rules without Qt: the command table and its texts (usage, version, errors),
// the check of the arguments' bytes, the dispatch with its exit codes and its output checks, and
// the `exif` command. The thin program runs on these alone; LensmereCLI (the Qt side, which the
// library, the modules and the tests use) dispatches through the same functions, so every rule
// here has no second copy. Texts are UTF-8; arguments are the bytes the process received.
// Threading: everything runs synchronously on the calling thread. State: none survives a run.
#include "LensmereCore/Services/Metadata/MetadataReading.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "KestKit/Utilities/KestPlainJSON.h"

namespace LensmereFrontEnd {

using Arguments = std::vector<std::string>;

// A command's failure, printed as "Error: description" (or as the JSON error object).
class Failure : public std::exception {
public:
    explicit Failure(std::string description) : description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// The error texts of the command line itself.
std::string missingArgumentText(std::string_view argument);
// "Could not read image at {path}: {reason}".
std::string unreadableImageText(std::string_view pathAsTyped, std::string_view reason);
// An argument whose bytes are no faithful file name; `shown` is it with its invalid bytes as \xHH.
std::string unfaithfulArgumentText(std::string_view shown);
// The first argument that is no faithful file name (KestPlainText::isFaithfulFileName), shown.
std::optional<std::string> firstUnfaithfulArgument(const Arguments& arguments);

// Where printed lines go. A write that fails is remembered: the run then ends with exit code 1,
// whatever the command did.
struct Output {
    FILE* out;
    FILE* err;
    void line(std::string_view text) const;
    void errorLine(std::string_view text) const;
    // One compact JSON object and a newline.
    void json(const KestPlainJSON::Value& object) const;
    // The errno of the first failed write to `out`; 0 while every write went through.
    mutable int outputFailure = 0;
};

// Where the commands run: `runsHere` says whether this process runs the command of a word on
// these arguments (after the word, "--json" taken out), `run`
// runs it (the arguments after the word, "--json" taken out; it throws a std::exception on
// failure), and `delegate`, when given, takes every other command of the table with the whole
// argument list, prints and returns the exit code itself, and throws when it cannot run at all.
struct Route {
    std::function<bool(const std::string& word, const Arguments& arguments)> runsHere;
    std::function<void(const std::string& word, const Arguments& arguments, bool json, const Output& output)> run;
    std::function<int(const Arguments& arguments, FILE* out, FILE* err)> delegate;
};

// The whole run over the arguments without the program path. Returns the exit code: 0 (done),
// 1 (the command failed) or 2 (unknown command).
int dispatch(const Arguments& arguments, FILE* out, FILE* err, const Route& route);
// The same, after refusing (exit 1) an argument whose bytes are no faithful file name: as text it
// would name another file.
int dispatchRaw(const Arguments& arguments, FILE* out, FILE* err, const Route& route);

// The usage text of the commands this build knows, without a trailing newline.
std::string usageText();
// (version, build) compiled into the program.
std::pair<std::string, std::string> versionParts();

// A path as typed on the command line, as the absolute path the services take.
std::string absolutePath(std::string_view typed);
// Why the file system will not give the file's bytes; empty when it will.
std::string fileSystemReason(const std::string& path);
// Throws the unreadable-image failure with the reason when `path` (typed as `typed`) is missing, a
// folder or another non-regular file, empty, or not readable.
void requireReadableFile(std::string_view typed, const std::string& path);
// For a file the decoders could not read: the file system's reason where there is one, else
// `decoderReason`.
[[noreturn]] void failUnreadableImage(std::string_view typed, const std::string& path,
                                      std::string_view decoderReason = "Not an image file");

// `exif <image> [--json]`: the metadata report's rows, reading pixels through `pixels` where the
// header states no depth.
void runExif(const Arguments& arguments, bool json, const Output& output, const MetadataReading::Pixels& pixels);

// `strip <image> [--json]`: `strip` strips the file at the absolute path it is given, throwing a
// MetadataStripping::Failure (or another std::exception) when it cannot.
void runStrip(const Arguments& arguments, bool json, const Output& output,
              const std::function<void(const std::string& path)>& strip);
// Whether a strip of these arguments takes the lossless road, or fails before any road: then it
// needs no decoder but the header's and the pixel module's check of a TIFF.
bool stripNeedsNoEncoder(const Arguments& arguments);
// The lossless strip of `path`, all of it plain (MetadataStripping); `pixels` as for `exif`.
void stripLosslessly(const std::string& path, const MetadataReading::Pixels& pixels);

}  // namespace LensmereFrontEnd
