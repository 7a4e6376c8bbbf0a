#pragma once
// The progress report of the family's long operations: (items done, items in total), on the
// calling thread, in list order.
#include "KestKit/Utilities/KestCancelToken.h"

#include <functional>

using CreativeProgressCallback = std::function<void(int done, int total)>;
