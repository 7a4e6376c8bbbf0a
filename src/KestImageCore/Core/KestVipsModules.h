#pragma once
// libvips' own loadable modules: the HEIF, JPEG XL and PDF loaders (vips-heif, vips-jxl,
// vips-poppler) and the two the decoder chain never asks for (vips-magick, vips-openslide). libvips
// loads all of them when it starts, with their libraries: some sixty more, ImageMagick and poppler
// among them. A program that starts libvips without them (VIPSHOME naming a place that has none,
// as the command line's image module does) loads each here when a file needs it; where libvips
// loaded them itself, these calls find them loaded and cost nothing.
//
// Threading: safe from any thread. Failure: a module that cannot be loaded is logged once; the
// files it would have read are then unreadable, as without it.
#include <QString>

namespace KestVipsModules {

enum class Module { heif, jxl, poppler, magick, openslide };

void ensure(Module module);
// The modules the file's leading bytes say it needs: HEIF and AVIF ("ftyp" boxes), JPEG XL, PDF.
void ensureFor(const QString& path);
// Every module, for an inventory of the loaders.
void ensureAll();

}  // namespace KestVipsModules
