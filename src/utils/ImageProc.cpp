/*
 * Scaling multiplies the source's sides by one factor, has checkedCanvasSize() round and check
 * them, then resamples, and for the redraw also composes onto an RGB canvas. The box form and the
 * PNG conversion reduce their limits to such a factor first. Encoding finishes in memory, so a
 * failing encoder leaves the output stream untouched.
 */
#include "utils/ImageProc.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/IoError.hpp"

namespace utils {

namespace {

void write(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Testing the state after the write also reports a stream that had already failed on entry.
    if (!out) throw platform::IoError("Cannot write the image");
}

}  // namespace

RasterImage ImageProc::scale(double factor, const RasterImage& image) const {
    const auto [w, h] = checkedCanvasSize(static_cast<double>(image.width()) * factor,
                                          static_cast<double>(image.height()) * factor);
    const RasterImage scaled = image.resample(w, h);
    return RasterImage::compose(w, h, {&image, &scaled});
}

RasterImage ImageProc::scale(const RasterImage& image, int maxWidth, int maxHeight, bool tiff) const {
    // The smaller ratio keeps both sides inside the box: 400 × 200 into 100 × 100 takes min(0.25,
    // 0.5) and gives 100 × 50.
    const double factor = std::min(static_cast<double>(maxWidth) / static_cast<double>(image.width()),
                                   static_cast<double>(maxHeight) / static_cast<double>(image.height()));
    if (!tiff) return scale(factor, image);
    RasterImage scaled = scaleTIFF(factor, image);
    // Resampling keeps a non-RGB colour model, so such a result is dropped and the source redrawn
    // in RGB.
    if (scaled.type() == ImageType::CUSTOM) return scale(factor, image);
    return scaled;
}

RasterImage ImageProc::scaleTIFF(double factor, const RasterImage& image) const {
    if (factor == 1.0) return image;
    const auto [w, h] = checkedCanvasSize(static_cast<double>(image.width()) * factor,
                                          static_cast<double>(image.height()) * factor);
    return image.resample(w, h);
}

void ImageProc::convertImageToPNG(const RasterImage& image, std::ostream& out, int max) const {
    if (max < 1) throw std::invalid_argument("convertImageToPNG: max below 1");
    const std::size_t longest = std::max(image.width(), image.height());
    const double factor = longest > static_cast<std::size_t>(max)
                              ? static_cast<double>(max) / static_cast<double>(longest)
                              : 1.0;
    write(out, scaleTIFF(factor, image).encode("png"));
}

void ImageProc::writeImage(const RasterImage& image, std::string_view formatName, std::ostream& out) const {
    write(out, image.encode(formatName));
}

}  // namespace utils
