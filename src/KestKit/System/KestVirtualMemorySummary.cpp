/*
 * Derives totals, percentages and short texts from the plain figures, computing them anew on each
 * call so they follow a changed field at once. The percentages and texts of virtual memory rest on
 * the same two totals, allocated and used, so a change to what those count reaches all of them.
 */
#include "KestKit/System/KestVirtualMemorySummary.h"

#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <QStringList>
#include <algorithm>

namespace {

using KestLiveStatus::saturatingAdd;

// Adds one amount at a time and saturates at each step, as a plain signed overflow would be
// undefined.
qint64 sum(std::initializer_list<qint64> amounts) {
    qint64 total = 0;
    for (const qint64 amount : amounts)
        total = saturatingAdd(total, amount);
    return total;
}

// A whole below 1 gives 0 instead of dividing by zero. A part of 3 in a whole of 2 would be 150
// and is cut to 100.
double percent(qint64 part, qint64 whole) {
    if (whole < 1) return 0;
    return std::clamp(double(part) / double(whole) * 100.0, 0.0, 100.0);
}

// "%.<decimals>f" and a unit letter, never in the user's locale.
QString formatted(int decimals, double value, char16_t unit) {
    return QString::number(value, 'f', decimals) + QChar(unit);
}

}  // namespace

// Counts decide, not sizes, so a mounted disk reporting 0 bytes still counts.
bool KestVirtualMemorySummary::isKestMemoryVirtualExpansionActive() const {
    return activeDiskPoolCount >= 1 || mountedSparseDiskCount >= 1 || mountedRAMDiskCount >= 1;
}
bool KestVirtualMemorySummary::isAnyVirtualMemoryActive() const {
    return isKestMemoryVirtualExpansionActive() || swapUsedBytes > 0;
}
// Configured but unused swap is active here, yet not in `isAnyVirtualMemoryActive`, which wants
// used bytes.
bool KestVirtualMemorySummary::isSwapActive() const {
    return swapUsedBytes >= 1 || swapTotalBytes > 0;
}

// Leaves out swap, which `totalVirtualAllocatedBytes` adds.
qint64 KestVirtualMemorySummary::totalKestMemoryVirtualCapacityBytes() const {
    return sum({diskPoolVirtualBytes, sparseDiskVirtualBytes, ramDiskTotalBytes});
}
// Swap enters with the larger figure, so used swap with a total of 0 still counts as allocated.
qint64 KestVirtualMemorySummary::totalVirtualAllocatedBytes() const {
    return sum(
        {std::max(swapTotalBytes, swapUsedBytes), diskPoolVirtualBytes, sparseDiskVirtualBytes, ramDiskTotalBytes});
}
// Swap 2 of 8 GB, a pool using 4 of 64 GB and a 1 GB RAM disk give 7 GB used of 73 GB allocated,
// about 9.6 percent.
qint64 KestVirtualMemorySummary::totalVirtualUsedBytes() const {
    return sum({swapUsedBytes, diskPoolActualDiskBytes, sparseDiskActualBytes, ramDiskTotalBytes});
}
qint64 KestVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
    return saturatingAdd(physicalTotalBytes, totalVirtualAllocatedBytes());
}
qint64 KestVirtualMemorySummary::totalEffectiveUsedBytes() const {
    return saturatingAdd(physicalUsedBytes, totalVirtualUsedBytes());
}

double KestVirtualMemorySummary::physicalUsedPercent() const {
    return percent(physicalUsedBytes, physicalTotalBytes);
}
// Used swap with a total of 0 gives 0 here.
double KestVirtualMemorySummary::swapUsedPercent() const {
    return percent(swapUsedBytes, swapTotalBytes);
}
double KestVirtualMemorySummary::virtualUsedPercent() const {
    return percent(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

QString KestVirtualMemorySummary::virtualSpaceUsageText() const {
    const qint64 allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return QStringLiteral("0 B");
    return KestByteFormatter::format(totalVirtualUsedBytes()) + QStringLiteral(" / ") +
           KestByteFormatter::format(allocated);
}

// The unit is picked before rounding: 250e9 gives "250G", 3.5e9 "3.5G", 999.6e6 "1000M" and
// 400,000 "0M".
QString KestVirtualMemorySummary::compactVirtualUsedToken() const {
    const qint64 used = totalVirtualUsedBytes();
    if (used >= 1) {
        const double g = double(used) / 1e9;
        if (g >= 100) return formatted(0, g, u'G');
        if (g >= 1) return formatted(1, g, u'G');
        return formatted(0, double(used) / 1e6, u'M');
    }
    // With nothing used the token shows the allocated size instead: 8e9 gives "8.0G" and 16e9
    // "16G".
    const qint64 allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return QStringLiteral("0G");
    const double a = double(allocated) / 1e9;
    return formatted(a >= 10 ? 0 : 1, a, u'G');
}

QString KestVirtualMemorySummary::compactBadgeText() const {
    QStringList parts;
    if (activeDiskPoolCount >= 1) parts << QStringLiteral("Pool ") + KestByteFormatter::format(diskPoolVirtualBytes);
    if (mountedSparseDiskCount >= 1)
        parts << QStringLiteral("vDisk ") + KestByteFormatter::format(sparseDiskVirtualBytes);
    if (mountedRAMDiskCount >= 1) parts << QStringLiteral("RAMDisk ") + KestByteFormatter::format(ramDiskTotalBytes);
    // Used swap is listed beside the other parts; idle swap appears only when there are none, so a
    // pool with idle swap shows just the pool.
    if (swapUsedBytes >= 1)
        parts << QStringLiteral("Swap ") + KestByteFormatter::format(swapUsedBytes);
    else if (swapTotalBytes >= 1 && parts.isEmpty())
        parts << QStringLiteral("Swap 0 B / ") + KestByteFormatter::format(swapTotalBytes);
    return parts.join(QStringLiteral(" + "));
}
