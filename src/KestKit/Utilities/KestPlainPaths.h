#pragma once
// Path rules on the file system's bytes, without Qt, for the parts that must start without it (the
// command-line program's thin front end); KestPaths and the command line's Qt side call these.
// Pure functions on text except where said; safe from any thread; nothing throws.
#include <string>
#include <string_view>

namespace KestPlainPaths {

// Duplicate slashes, "." and ".." segments and a trailing slash removed, as QDir::cleanPath does
// it: a ".." that has nothing before it to take stays ("/../a").
std::string cleanPath(std::string_view path);
// `typed` against the working folder, cleaned (QFileInfo::absoluteFilePath, then cleanPath);
// empty for an empty text.
std::string absolutePath(std::string_view typed);
// The name after the last slash ("" for "/a/").
std::string_view fileName(std::string_view path);
// What follows the last dot of the name ("dng" for "a.DNG" is "DNG"; "" without a dot).
std::string_view suffix(std::string_view path);
// Whether the path names a regular file that can be read (by stat, never by opening it: a FIFO
// named like an image would block a reader for ever). Asks the file system.
bool isReadableRegularFile(const std::string& path);

}  // namespace KestPlainPaths
