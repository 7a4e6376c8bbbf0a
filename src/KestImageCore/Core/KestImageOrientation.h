#pragma once
// Exif orientation (1…8) applied to decoded pixels, so every decoder of the chain turns images
// upright the same way. Pure functions, safe from any thread; an unknown value leaves the image as is.
#include <QImage>

namespace KestImageOrientation {

// True for 5…8, whose upright image has width and height swapped.
bool swapsDimensions(int orientation);
// The upright image for pixels stored with `orientation`.
QImage apply(const QImage& stored, int orientation);
// libraw's "flip" code of a raw file as the Exif orientation it stands for.
int fromRawFlip(int flip);

}  // namespace KestImageOrientation
