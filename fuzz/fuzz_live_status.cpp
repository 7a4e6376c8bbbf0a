// Live-status files and live tiles as other suite programs write them: the suite's JSON reader and
// every record's decoder over arbitrary bytes, and the standard reader's path for comparison.
#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/System/KestSuiteJSON.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto tree = KestSuiteJSON::parse(bytes))
        for (const auto& [key, value] : tree->members)
            (void)value.string();
    const auto memory = KestMemoryLiveStatus::fromJsonBytes(bytes);
    (void)KestSensorsLiveStatus::fromJsonBytes(bytes);
    (void)KestReaperLiveStatus::fromJsonBytes(bytes);
    (void)KestFaderLiveStatus::fromJsonBytes(bytes);
    (void)KestTunesLiveStatus::fromJsonBytes(bytes);
    (void)KestPomodoroLiveStatus::fromJsonBytes(bytes);
    (void)KestTodoLiveStatus::fromJsonBytes(bytes);
    const auto tile = KestLiveActivityTile::fromJsonBytes(bytes);
    // What decodes must encode again (or refuse a non-finite value) without crashing.
    if (memory) (void)memory->toJson();
    if (tile) (void)tile->toJson();
    // Both readers agree on what a valid document is, for the records that decode.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject() && tile && !(KestLiveActivityTile::fromJson(document.object()) == tile)) std::abort();
    return 0;
}
