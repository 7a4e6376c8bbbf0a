// libFuzzer target for the ".cube" lookup-table parser (tables are files anyone can hand the editor):
// any input must either parse into a well-formed table or fail with a CubeLUTError, never crash,
// hang or allocate beyond the largest table; parsing must be deterministic.
#include "LensmereCore/Services/Render/CubeLUTService.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader's own decoding: text that is not UTF-8 never reaches the parser.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (decoder.hasError()) return 0;
    bool parsed = false;
    ParsedCubeLUT table;
    try {
        table = CubeLUTService::parse(text, QStringLiteral("fuzz"));
        parsed = true;
    } catch (const CubeLUTError& error) {
        if (error.description().isEmpty()) __builtin_trap();
    }
    if (parsed) {
        const qint64 n = table.dimension;
        if (n < kCubeLUTMinimumDimension || n > kCubeLUTMaximumDimension) __builtin_trap();
        if (table.cubeData.size() != n * n * n * 16) __builtin_trap();
        const float* values = reinterpret_cast<const float*>(table.cubeData.constData());
        for (qint64 i = 0; i < n * n * n * 4; ++i) {
            const float expected = (i % 4 == 3) ? 1.0f : values[i];
            if (!(values[i] >= 0.0f && values[i] <= 1.0f) || values[i] != expected) __builtin_trap();
        }
        // Deterministic: the same text gives the same table.
        if (!(CubeLUTService::parse(text, QStringLiteral("fuzz")) == table)) __builtin_trap();
    }
    return 0;
}
