#pragma once
// Scaling of raster images, by a factor or into a box, in two ways: a
// redraw onto a new RGB canvas, and a resampling that keeps the source's
// colour model (the way for TIFF images in unusual colour spaces).
#include <ostream>
#include <string_view>

#include "utils/RasterImage.hpp"

namespace utils {

class ImageProc {
public:
    ImageProc() = default;

    // A new RGB canvas of the source's sides × factor (each rounded down),
    // the source drawn once at its own size and once scaled over it, so
    // translucent parts show the first draw. A side below one is an invalid
    // argument; a canvas past the limits an ImageException.
    RasterImage scale(double factor, const RasterImage& image) const;
    // Scaled by min(maxWidth / width, maxHeight / height), enlarging an image
    // smaller than the box: the redraw, or with `tiff` the resampling unless
    // that leaves a CUSTOM image, which is redrawn instead.
    RasterImage scale(const RasterImage& image, int maxWidth, int maxHeight, bool tiff) const;
    // Resampled to the sides × factor in the source's colour model; a factor
    // of exactly 1.0 gives the source itself.
    RasterImage scaleTIFF(double factor, const RasterImage& image) const;
    // The image as PNG, first scaled down in its colour model so that
    // neither side passes `max` when one does. A max below one is an invalid
    // argument.
    void convertImageToPNG(const RasterImage& image, std::ostream& out, int max) const;
    // The image in the named format ("png", "jpeg", "tiff", "gif", "bmp").
    void writeImage(const RasterImage& image, std::string_view formatName, std::ostream& out) const;
};

}  // namespace utils
