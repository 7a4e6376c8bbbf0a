/*
 * The blank histogram is built once, on the first call, and then shared by const reference.
 */
#include "LensmereCore/Models/ImageHistogram.h"

const ImageHistogram& ImageHistogram::empty() {
    static const ImageHistogram histogram{std::vector<double>(48, 0.0), std::vector<double>(48, 0.0),
                                          std::vector<double>(48, 0.0), std::vector<double>(48, 0.0)};
    return histogram;
}
