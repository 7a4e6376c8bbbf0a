// Fuzzes the language-pack reading shared by the kit and the application: decompression, JSON,
// both document forms, and the catalogue built from what they give (pattern compiling, bucketing
// and matching every text of the pack against every pattern).
//
// The first byte chooses plain or LZFSE input; the rest is the file's content.
#include "KestKit/Localization/KestLanguagePackError.h"
#include "KestKit/Localization/KestLanguagePackReader.h"
#include "KestKit/Localization/KestLocalizationPack.h"
#include "KestKit/Localization/LoadedLanguageCatalog.h"
#include "LensmereCore/Services/Strings/AppStringCatalog.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool compressed = (data[0] & 1) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QJsonObject document;
    try {
        document = KestLanguagePackReader::parseDocument(bytes, compressed);
    } catch (const KestLanguagePackError&) {
        return 0;
    }

    (void)AppStringCatalog::packStrings(document);
    QHash<QString, QString> strings;
    QHash<QString, QString> templates;
    if (auto pack = KestLocalizationPack::fromJson(document)) {
        // What the kit writes it must read back the same.
        if (KestLocalizationPack::fromJson(pack->toJson()) != pack) std::abort();
        strings = pack->strings;
        templates = pack->templates;
    } else if (auto flat = KestLanguagePackReader::stringTable(document)) {
        strings = *flat;
    }
    const LoadedLanguageCatalog catalog(strings, templates);
    int probes = 0;
    for (auto it = strings.begin(); it != strings.end() && probes < 64; ++it, ++probes) {
        (void)catalog.lookup(it.value(), it.key());
        (void)catalog.lookup(std::nullopt, it.value());
    }
    for (auto it = templates.begin(); it != templates.end() && probes < 128; ++it, ++probes) {
        (void)catalog.lookup(std::nullopt, it.key());
        (void)catalog.lookup(std::nullopt, it.value());
    }
    return 0;
}
