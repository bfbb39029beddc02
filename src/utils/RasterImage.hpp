#pragma once
// A decoded raster image over GraphicsMagick, and the codec steps the image
// utilities run: decode the first image of some bytes with the coder that a
// format name picks, encode an image by format name.
//
// Only the TIFF, JPEG, PNG, GIF and BMP coders exist in the process; every
// other coder is removed when GraphicsMagick is first set up, so neither a
// format name nor the data can reach one. Images are refused past
// MAX_PIXELS pixels or MAX_SIDE pixels a side: the coders check the limits
// against the header, before any pixel is decoded, and every canvas the
// utilities make is held to the same limits.
//
// An image is immutable; copies share it and may be used from any thread.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Exception.hpp"

struct _Image;  // GraphicsMagick's Image

namespace utils {

// A decoder or encoder failure, an unknown format name, or an image past
// the limits.
class ImageException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The pixel layout of an image: CUSTOM for colour spaces the RGB canvases do
// not hold (CMYK, Lab, YCbCr and the like), ARGB when it has an alpha
// channel, RGB otherwise (grey levels included).
enum class ImageType { CUSTOM = 0, RGB = 1, ARGB = 2 };

class RasterImage {
public:
    static constexpr std::uint64_t MAX_PIXELS = 100'000'000;
    static constexpr std::uint64_t MAX_SIDE = 32'768;

    // The first image in `bytes` decoded by the coder named `formatName`
    // ("tiff", "jpeg", "png", "gif" or "bmp", in any case); the data's own
    // signature does not pick another coder.
    static RasterImage decode(std::span<const std::uint8_t> bytes, std::string_view formatName);
    // The image in the named format (the same names).
    std::vector<std::uint8_t> encode(std::string_view formatName) const;

    // An opaque black RGB canvas; a side of zero or less is an invalid
    // argument, a canvas past the limits an ImageException.
    static RasterImage canvas(long width, long height);

    // Resampled to width × height (a quality filter, the aspect ratio as
    // asked) in this image's colour model; the sides must have passed
    // checkedCanvasSize().
    RasterImage resample(unsigned long width, unsigned long height) const;
    // An opaque black RGB canvas of width × height with each layer drawn
    // over it at the origin in turn, in RGB, alpha blending where a layer is
    // translucent.
    static RasterImage compose(unsigned long width, unsigned long height,
                               std::initializer_list<const RasterImage*> layers);

    std::size_t width() const;
    std::size_t height() const;
    ImageType type() const;

    // Both hold the very same decoded image.
    bool sameAs(const RasterImage& other) const noexcept { return image_ == other.image_; }

    const _Image* native() const noexcept { return image_.get(); }

    // Takes ownership of a GraphicsMagick image (one frame).
    explicit RasterImage(_Image* image);

    // Sets GraphicsMagick up for this process (once; later calls do nothing):
    // the coder allow-list, the limits, no signal handlers, no file or URL
    // access from inside a coder, no diagnostics printed.
    static void initialize();

private:
    std::shared_ptr<const _Image> image_;
};

// The canonical coder name ("TIFF", "JPEG", "PNG", "GIF", "BMP") for a
// format name in any case; ImageException for any other name.
std::string coderName(std::string_view formatName);

// Throws ImageException when a width × height image (as a real number, from
// a scale factor) is past the limits, std::invalid_argument when a side is
// below one. Returns the sides.
std::pair<unsigned long, unsigned long> checkedCanvasSize(double width, double height);

}  // namespace utils
