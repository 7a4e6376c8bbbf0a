// Fuzzes the library file's reader. Whatever decodes must encode, and the encoded form must read
// back to a state that encodes to the same bytes (the store never writes what it cannot read).
#include "LensmereCore/Services/Library/PersistedLibraryState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<PersistedLibraryState> state = PersistedLibraryState::decode(bytes);
    if (!state) return 0;
    const QByteArray written = state->encoded();
    const std::optional<PersistedLibraryState> reread = PersistedLibraryState::decode(written);
    if (!reread) std::abort();
    if (reread->encoded() != written) std::abort();
    return 0;
}
