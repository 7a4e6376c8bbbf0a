/*
 * Cleans and splits paths as plain bytes, and asks the system only for the working folder and for
 * a file's type and access. absolutePath joins its text to the working folder and leaves the rest
 * to cleanPath, while suffix builds on fileName, which takes its text uncleaned. Both of these
 * return views into the caller's text, which must outlive them.
 */
#include "KestKit/Utilities/KestPlainPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KestPlainPaths {

std::string cleanPath(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> segments;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(at, end - at);
        at = end + 1;
        if (segment.empty() || segment == ".") continue;
        // Resolved on the text alone, so "/link/../a" becomes "/a" wherever link points. A ".."
        // that was kept is not popped by the next one: "../../a" stays whole.
        if (segment == ".." && !segments.empty() && segments.back() != "..") {
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string cleaned = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) cleaned += '/';
        cleaned += segments[i];
    }
    // Segments that cancel out, as in "a/..", leave the current folder.
    if (cleaned.empty()) return ".";
    return cleaned;
}

std::string absolutePath(std::string_view typed) {
    if (typed.empty()) return {};
    if (typed.front() == '/') return cleanPath(typed);
    std::vector<char> folder(4096);
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        // Any failure of getcwd, not just a short buffer, doubles the buffer until this limit; the
        // result is then cleaned but still relative.
        if (folder.size() > (1u << 20)) return cleanPath(typed);
        folder.resize(folder.size() * 2);
    }
    std::string joined = folder.data();
    joined += '/';
    joined += typed;
    return cleanPath(joined);
}

std::string_view fileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view suffix(std::string_view path) {
    const std::string_view name = fileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool isReadableRegularFile(const std::string& path) {
    if (path.empty()) return false;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace KestPlainPaths
