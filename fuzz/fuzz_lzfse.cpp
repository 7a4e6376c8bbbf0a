// libFuzzer target for the LZFSE decoder (language packs arrive as files anyone can write): any input
// must either decode within the bound or fail cleanly, and decoding must be deterministic.
#include "KestKit/Utilities/KestLZFSE.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small bound keeps each run fast while still letting matches expand far beyond the input.
    constexpr qsizetype bound = 1 << 20;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> first = KestLZFSE::decode(input, bound);
    if (first && first->size() > bound) __builtin_trap();
    const std::optional<QByteArray> second = KestLZFSE::decode(input, bound);
    if (first != second) __builtin_trap();
    return 0;
}
