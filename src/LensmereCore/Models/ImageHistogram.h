#pragma once
// A histogram of an image as the inspector draws it: four channels (red, green, blue, luma) of one
// value per bin, each channel divided by its own peak (0…1). `empty` — four channels of 48 zeros —
// is the editor's value before an image is shown and when none can be.
// Value type; safe from any thread.
#include <vector>

struct ImageHistogram {
    std::vector<double> red;
    std::vector<double> green;
    std::vector<double> blue;
    std::vector<double> luma;

    static const ImageHistogram& empty();

    friend bool operator==(const ImageHistogram&, const ImageHistogram&) = default;
};
