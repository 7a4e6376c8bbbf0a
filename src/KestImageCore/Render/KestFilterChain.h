#pragma once
// The engines' wide blur over libvips: a Gaussian of any radius on premultiplied RGBA, evaluated
// in floating point and quantised to 8 bits once. Colour and detail work is the render pipeline's
// (RenderPipeline and its kernels); libvips is kept for what it does best, blurs far wider than a
// render tile's margin (a mask feather of many pixels).
//
// Ownership: a chain shares the source QImage's pixels (it never writes them) until it is gone.
// Threading: a chain is used by one thread at a time; chains are independent, so any number may be
// evaluated at once. libvips may use its own worker threads inside `render`.
// Failure: a step whose parameters are not finite adds nothing; `render` returns a null QImage when
// libvips fails or memory runs out. Nothing throws.
#include <QImage>
#include <optional>
#include <vips/vips8>

class KestFilterChain final {
public:
    // The image as the start of a chain; none for a null image or one libvips cannot take.
    static std::optional<KestFilterChain> fromImage(const QImage& image);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // Gaussian blur with standard deviation `radius`, edge pixels repeated beyond the image; radii
    // below 0.01 add nothing. Premultiplied, so transparent surroundings do not bleed into edges.
    void gaussianBlur(double radius);

    // The result as RGBA8888 premultiplied; null when libvips fails.
    QImage render() const;

private:
    explicit KestFilterChain(vips::VImage image) : image_(std::move(image)) {}
    vips::VImage image_;  // 4 bands, premultiplied, bytes until the first step
};
