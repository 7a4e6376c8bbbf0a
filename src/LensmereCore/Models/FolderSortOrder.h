#pragma once
// The orders a folder's images can be listed in, as the sort menu offers them. The folder browser
// sorts by it; the string table names each order for the interface.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <array>
#include <string_view>
#include <utility>

enum class FolderSortOrder {
    nameAsc,
    nameDesc,
    dateNewest,
    dateOldest,
    sizeLargest,
    sizeSmallest,
    ratingHighest,
};

// Raw values (also the identifiers) in declaration order; rawValue, fromRawValue<FolderSortOrder>
// (none for any other text), allCases and hashing come from KestRawValueEnum.h.
template <>
struct KestRawValues<FolderSortOrder> {
    static constexpr std::array<std::pair<FolderSortOrder, std::string_view>, 7> table{{
        {FolderSortOrder::nameAsc, "nameAsc"},
        {FolderSortOrder::nameDesc, "nameDesc"},
        {FolderSortOrder::dateNewest, "dateNewest"},
        {FolderSortOrder::dateOldest, "dateOldest"},
        {FolderSortOrder::sizeLargest, "sizeLargest"},
        {FolderSortOrder::sizeSmallest, "sizeSmallest"},
        {FolderSortOrder::ratingHighest, "ratingHighest"},
    }};
};
KEST_CHECK_RAW_VALUES(FolderSortOrder);
