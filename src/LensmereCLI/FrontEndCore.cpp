/*
 * Takes the program's argument bytes, finds the command in one table and either runs it through
 * the callbacks of a Route or hands the whole argument list to the route's delegate. dispatchRaw
 * refuses names that are not faithful UTF-8, then dispatch takes out --json, answers version and
 * help itself and looks the word up. Command bodies such as runExif and runStrip fail by throwing,
 * which guarded turns into an error message and exit code 1. One Output is shared along the way
 * and remembers the first failed write, so dispatch can still turn an apparent success into a
 * failure.
 */
#include "LensmereCLI/FrontEndCore.h"

#include "KestKit/Utilities/KestPlainPaths.h"
#include "KestKit/Utilities/KestPlainText.h"
#include "LensmereCore/Services/Formats/ExivStart.h"
#include "LensmereCore/Services/Metadata/MetadataStripping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace LensmereFrontEnd {

namespace {

// Read by both the lookup in dispatch and usageText, so one new row makes a command known and
// documented. The word is compared exactly, case included.
struct CommandEntry {
    const char* word;
    const char* usage;  // the usage line after the program name
};

// The command table, in usage order. Commands that this build does not offer are absent, so their
// words are unknown and the usage does not promise them.
constexpr CommandEntry kCommands[] = {
    {"info", "info <image> [--json]"},
    {"exif", "exif <image> [--json]"},
    {"focus-score", "focus-score <image> [--json]"},
    {"duplicates", "duplicates <folder> [--threshold 6] [--recursive] [--json]"},
    {"strip", "strip <image> [--json]"},
    {"convert",
     "convert <image> -o <out> [--format jpg|png|heic|avif|webp|jxl|tiff|pdf] [--quality 0.88] [--max-kb 500] "
     "[--profile srgb|p3|adobergb] [--dpi 300] [--strip] [--json]"},
    {"contact-sheet", "contact-sheet <folder> -o <out.pdf|png> [--cols 4] [--rows 5] [--json]"},
    {"stitch", "stitch <img1> <img2>... -o <out.png> [--vertical] [--json]"},
    {"ocr", "ocr <image> [--json]"},
    {"qr", "qr <image> [--json]"},
    {"doctor", "doctor [<image>] [--json]"},
};

// Flushes after each line, so a full disk or closed pipe shows up here while the exit code can
// still change, not at process exit.
void write(FILE* stream, std::string_view bytes, const Output& output) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
                         std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    // Only the first failure on the result stream is kept, as later ones tend to follow from it.
    // Zero means "no failure", so EIO replaces an errno that was not set. A failed write to the
    // error stream is ignored: there is nowhere left to report it.
    if (!written && stream == output.out && output.outputFailure == 0) output.outputFailure = errno ? errno : EIO;
}

// With --json the error object goes to the result stream, where a script already reads; plain text
// goes to the error stream.
void printError(const std::string& description, bool json, const Output& output) {
    if (json) {
        output.json(KestPlainJSON::Object{{"error", description}, {"ok", false}});
    } else {
        output.errorLine("Error: " + description);
    }
}

// Runs `body` (which returns the exit code) and turns what it throws into the error output.
template <typename Body>
int guarded(bool json, const Output& output, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        // Anything not derived from std::exception passes through, so command failures must derive
        // from it to be reported.
        printError(error.what(), json, output);
    }
    return 1;
}

// Matches whole arguments at any position, which is why --json may stand before or after the
// command word.
bool contains(const Arguments& arguments, std::string_view word) {
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

void printVersion(bool json, const Output& output) {
    const auto [version, build] = versionParts();
    if (json) {
        output.json(KestPlainJSON::Object{
            {"app", "Lensmere"},
            {"build", build},
            {"ok", true},
            {"summary", "Lensmere CLI v" + version + " (build " + build + ")"},
            {"version", version},
        });
    } else {
        output.line("lensmere " + version + " (build " + build + ")");
    }
}

// Copies the text at once, since strerror may reuse its buffer on the next call.
std::string systemReason(int error) {
    return std::strerror(error);
}

}  // namespace

std::string missingArgumentText(std::string_view argument) {
    return "Missing required argument: " + std::string(argument);
}

// Callers pass the path as the user typed it, not the absolute one, so the message shows a name
// they recognise: "Could not read image at a.jpg: The file is empty".
std::string unreadableImageText(std::string_view pathAsTyped, std::string_view reason) {
    return "Could not read image at " + std::string(pathAsTyped) + ": " + std::string(reason);
}

std::string unfaithfulArgumentText(std::string_view shown) {
    return "Not valid UTF-8, so it cannot be opened under that name: " + std::string(shown);
}

// Returns the displayable form of the first bad argument, meant for a message and not for opening
// a file. No value means that all arguments passed.
std::optional<std::string> firstUnfaithfulArgument(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (!KestPlainText::isFaithfulFileName(argument)) return KestPlainText::shownBytes(argument);
    }
    return std::nullopt;
}

void Output::line(std::string_view text) const {
    write(out, text, *this);
}

void Output::errorLine(std::string_view text) const {
    write(err, text, *this);
}

void Output::json(const KestPlainJSON::Value& object) const {
    write(out, KestPlainJSON::compact(object), *this);
}

// The version line is added by hand because --version is not in the table. There is no final
// newline, as Output::line adds it.
std::string usageText() {
    std::string text = "Lensmere CLI \u2014 Native Linux Photo Inspection, Culling & Processing\n\nUsage:\n";
    for (const CommandEntry& entry : kCommands) {
        text += "  lensmere-cli ";
        text += entry.usage;
        text += '\n';
    }
    text += "  lensmere-cli --version [--json]";
    return text;
}

// Both macros must be string constants set by the build; an empty one falls back to the number
// written here.
std::pair<std::string, std::string> versionParts() {
    const std::string version = LENSMERE_VERSION;
    const std::string build = LENSMERE_BUILD;
    return {version.empty() ? "1.1.1" : version, build.empty() ? "102" : build};
}

// Checks every argument, not only paths, before any command is chosen. The raw list is searched
// for --json, since dispatch has not yet separated it.
int dispatchRaw(const Arguments& arguments, FILE* out, FILE* err, const Route& route) {
    if (const std::optional<std::string> shown = firstUnfaithfulArgument(arguments)) {
        printError(unfaithfulArgumentText(*shown), contains(arguments, "--json"), Output{out, err});
        return 1;
    }
    return dispatch(arguments, out, err, route);
}

// Exit codes are 0 for success and help, 1 for a failed command or lost output, and 2 for an
// unknown command. A delegate's own code is returned unchanged.
int dispatch(const Arguments& arguments, FILE* out, FILE* err, const Route& route) {
    const Output output{out, err};
    const bool json = contains(arguments, "--json");
    Arguments commandList;
    for (const std::string& argument : arguments) {
        if (argument != "--json") commandList.push_back(argument);
    }

    bool delegated = false;  // then the delegate has checked its own output
    // The lambda lets each case return early while all of them still reach the output check below.
    const int code = [&] {
        // Also true when --json was the sole argument.
        if (commandList.empty()) {
            output.line(usageText());
            return 0;
        }
        const std::string& word = commandList.front();
        if (word == "--version" || word == "-v" || word == "version") {
            printVersion(json, output);
            return 0;
        }
        if (word == "--help" || word == "-h" || word == "help") {
            output.line(usageText());
            return 0;
        }
        for (const CommandEntry& entry : kCommands) {
            if (word != entry.word) continue;
            const Arguments commandArguments(commandList.begin() + 1, commandList.end());
            // Either callback may be unset: without runsHere nothing runs here, and the command
            // goes to the delegate.
            const bool here = route.runsHere && route.runsHere(word, commandArguments);
            if (!here && route.delegate) {
                delegated = true;
                // Passes the original arguments, --json included, because the delegate parses them
                // afresh. guarded also covers a delegate that throws before it has started.
                return guarded(json, output, [&] { return route.delegate(arguments, out, err); });
            }
            // A table word that can neither run here nor be delegated is reported as unknown.
            if (!here) break;
            return guarded(json, output, [&] {
                route.run(word, commandArguments, json, output);
                return 0;
            });
        }
        output.errorLine("Unknown command: " + word);
        output.line(usageText());
        return 2;
    }();

    // What the command printed may not have arrived (a full disk, a closed pipe): that is no success.
    if (delegated) return code;
    // Catches a stream error that no write call recorded. Its errno is long gone, hence the
    // general EIO.
    if (output.outputFailure == 0 && std::ferror(out)) output.outputFailure = EIO;
    if (output.outputFailure != 0) {
        output.errorLine("Error: Could not write the output: " + systemReason(output.outputFailure));
        return 1;
    }
    return code;
}

std::string absolutePath(std::string_view typed) {
    return KestPlainPaths::absolutePath(typed);
}

// An empty string means the file can be read. The order gives the most specific reason: stat
// follows links, so a dangling one reads as a missing file, and a directory gets its own text
// before the general test for regular files.
std::string fileSystemReason(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return systemReason(errno);
    if (S_ISDIR(status.st_mode)) return systemReason(EISDIR);
    if (!S_ISREG(status.st_mode)) return "Not a regular file";
    if (status.st_size == 0) return "The file is empty";
    // Permission is only known for sure by trying; O_NONBLOCK in case it was swapped for a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemReason(errno);
    ::close(fd);
    return {};
}

void requireReadableFile(std::string_view typed, const std::string& path) {
    if (const std::string reason = fileSystemReason(path); !reason.empty())
        throw Failure(unreadableImageText(typed, reason));
}

// Always throws, and callers rely on that. The file system's reason wins; the decoder's is used
// only when the file itself is readable, so a file deleted meanwhile is not called damaged.
void failUnreadableImage(std::string_view typed, const std::string& path, std::string_view decoderReason) {
    std::string reason = fileSystemReason(path);
    if (reason.empty()) reason = decoderReason;
    throw Failure(unreadableImageText(typed, reason));
}

void runExif(const Arguments& arguments, bool json, const Output& output, const MetadataReading::Pixels& pixels) {
    if (arguments.empty()) throw Failure(missingArgumentText("<image-path>"));
    const std::string& typed = arguments.front();
    const std::string path = absolutePath(typed);
    // A file without metadata has the empty report; one that cannot be read, or is no image at
    // all, is an error, so that a typing mistake is not reported as a clean file.
    requireReadableFile(typed, path);
    // Must come before the first metadata reading. stripLosslessly makes the same call, so either
    // command can be the first to need it.
    ExivStart::ensureStarted(nullptr);
    const std::optional<ImageRawProperties> properties = MetadataReading::readRawProperties(path, pixels);
    // The throw is what makes the dereference on the next line valid.
    if (!properties) failUnreadableImage(typed, path);
    const MetadataReading::Report report = MetadataReading::report(*properties);

    if (json) {
        KestPlainJSON::Array entries;
        for (const MetadataReading::Report::Entry& entry : report.entries)
            entries.emplace_back(
                KestPlainJSON::Object{{"group", entry.group}, {"label", entry.label}, {"value", entry.value}});
        output.json(KestPlainJSON::Object{
            {"entries", std::move(entries)},
            {"hasGPS", report.hasGPS()},
            {"ok", true},
            {"sensitiveTags", report.sensitiveTagCount},
            {"summary", std::to_string(report.entries.size()) + " metadata tags (" +
                            std::to_string(report.sensitiveTagCount) + " sensitive)"},
        });
        return;
    }
    // Only the text form has this sentence; the JSON form gives an empty "entries" array and a
    // count of 0.
    if (report.entries.empty()) {
        output.line("No EXIF/IPTC metadata found.");
        return;
    }
    for (const MetadataReading::Report::Entry& entry : report.entries)
        output.line("[" + entry.group + "] " + entry.label + ": " + entry.value);
}

}  // namespace LensmereFrontEnd

namespace LensmereFrontEnd {

// The callback receives the absolute path and reports failure by throwing; a normal return is
// taken as success.
void runStrip(const Arguments& arguments, bool json, const Output& output,
              const std::function<void(const std::string& path)>& strip) {
    if (arguments.empty()) throw Failure(missingArgumentText("<image-path>"));
    const std::string& typed = arguments.front();
    const std::string path = absolutePath(typed);
    requireReadableFile(typed, path);
    try {
        strip(path);
    } catch (const MetadataStripping::Failure& failure) {
        // Only this code is reworded, to name the path as typed and the file system's reason. Any
        // other failure is rethrown with its type and text intact.
        if (failure.code() == LensmereMetadataErrorCodes::couldNotReadImage) failUnreadableImage(typed, path);
        throw;
    }

    if (json) {
        output.json(KestPlainJSON::Object{
            {"ok", true},
            {"path", path},
            {"summary", "Stripped EXIF/GPS/IPTC metadata from " + std::string(KestPlainPaths::fileName(path))},
        });
        return;
    }
    output.line("Stripped metadata: " + path);
}

// Answers true for a missing argument, an unreadable file or an unknown road as well, so those
// errors are reported here without opening the image module. Only a known road other than lossless
// gives false.
bool stripNeedsNoEncoder(const Arguments& arguments) {
    if (arguments.empty()) return true;
    const std::string path = absolutePath(arguments.front());
    if (!fileSystemReason(path).empty()) return true;
    const std::optional<MetadataStripping::Road> road = MetadataStripping::stripRoadOf(path);
    return !road || *road == MetadataStripping::Road::lossless;
}

// Resolves the target first and uses that one path for sniffing and stripping alike. Failures
// carry codes that runStrip tells apart.
void stripLosslessly(const std::string& path, const MetadataReading::Pixels& pixels) {
    ExivStart::ensureStarted(nullptr);
    const std::optional<std::string> target = MetadataStripping::resolveTarget(path);
    if (!target) throw MetadataStripping::Failure(LensmereMetadataErrorCodes::couldNotReadImage);
    // The same head bytes serve to recognise the container and to strip it, so both steps work
    // from one reading of the start of the file.
    const std::string head = ImageContainerSniffing::readHead(*target);
    const ImageContainer container = ImageContainerSniffing::sniff(head, *target);
    // The file changed its kind since the road was chosen: nothing is written.
    if (MetadataStripping::stripRoad(container) != MetadataStripping::Road::lossless)
        throw MetadataStripping::Failure(LensmereMetadataErrorCodes::failedToFinalizeCleanedImage);
    MetadataStripping::stripLossless(*target, container, head, pixels);
}

}  // namespace LensmereFrontEnd
