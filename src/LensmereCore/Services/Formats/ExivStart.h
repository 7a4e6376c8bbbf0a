#pragma once
// Starting exiv2, without Qt: once per process, silent, and with a lock of its own for the XMP
// toolkit. ExivRuntime starts it from the Qt side with a log that goes to the "lensmere.metadata"
// category; the command-line program's thin front end starts it with none.
// Threading: `ensureStarted` may be called from any thread at any time; the first call wins (exiv2's
// own start-up is not thread-safe), after which exiv2 may be used from several threads on separate
// images. Nothing here throws.
#include <string>

namespace ExivStart {

// Where exiv2's warnings and errors go, and the readers' notes about odd files; null drops them.
using Log = void (*)(const std::string& message);

void ensureStarted(Log log);
// A note for the log given at the start (none before it).
void note(const std::string& message);

}  // namespace ExivStart
