#pragma once
// One picture of the machine's memory for the status widgets: physical memory, compression and
// swap as the kernel reports them, with the memory member's expansions onto disk (pools, sparse
// disks, RAM disks) and its frozen applications. Built by `KestSuiteTelemetryBus::
// readVirtualMemorySummary`; no file form.
//
// Amounts come from other programs' files: sums saturate at the ends of the 64-bit range,
// percentages are clamped to 0–100 and texts use `KestByteFormatter` (decimal units, "." always).
// Threading: a value; safe to copy and read on any thread.
#include <QList>
#include <QString>

struct KestVirtualMemorySummary {
    qint64 physicalTotalBytes = 0;
    qint64 physicalUsedBytes = 0;
    qint64 compressedBytes = 0;
    qint64 swapTotalBytes = 0;
    qint64 swapUsedBytes = 0;
    qint64 swapFileCount = 0;
    bool swapEncrypted = false;
    QString pressureLevel = QStringLiteral("normal");
    bool isKestMemoryRunning = false;
    qint64 activeDiskPoolCount = 0;
    qint64 diskPoolVirtualBytes = 0;
    qint64 diskPoolActualDiskBytes = 0;
    QList<QString> diskPoolNames;
    qint64 mountedSparseDiskCount = 0;
    qint64 sparseDiskVirtualBytes = 0;
    qint64 sparseDiskActualBytes = 0;
    QList<QString> sparseDiskNames;
    qint64 mountedRAMDiskCount = 0;
    qint64 ramDiskTotalBytes = 0;
    QList<QString> ramDiskNames;
    qint64 frozenAppCount = 0;
    QList<qint32> frozenPIDs;
    qint64 reclaimedFromFrozenBytes = 0;

    bool operator==(const KestVirtualMemorySummary&) const = default;

    bool isKestMemoryVirtualExpansionActive() const;
    bool isAnyVirtualMemoryActive() const;
    bool isSwapActive() const;

    qint64 totalKestMemoryVirtualCapacityBytes() const;
    qint64 totalVirtualAllocatedBytes() const;
    qint64 totalVirtualUsedBytes() const;  // a RAM disk counts as fully used
    qint64 totalEffectiveMemoryCapacityBytes() const;
    qint64 totalEffectiveUsedBytes() const;

    double physicalUsedPercent() const;
    double swapUsedPercent() const;
    double virtualUsedPercent() const;

    QString virtualSpaceUsageText() const;    // "1.50 GB / 8.00 GB", or "0 B"
    QString compactVirtualUsedToken() const;  // "3.5G", "250M", "0G"
    QString compactBadgeText() const;         // "Pool 64.00 GB + Swap 500.0 MB", or empty
};
