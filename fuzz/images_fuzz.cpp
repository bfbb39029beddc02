// The image decoders over outside bytes, each of the allowed formats in
// turn, and a thumbnail of whatever decodes. A refusal is an exception;
// nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include <magick/api.h>

#include "utils/RasterImage.hpp"
#include "utils/ThumbsUtil.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        utils::RasterImage::initialize();
        // Small images are enough to reach every branch of a coder, and keep
        // each run well inside the time and memory bounds.
        SetMagickResourceLimit(PixelsResource, 1 << 20);
        SetMagickResourceLimit(WidthResource, 4096);
        SetMagickResourceLimit(HeightResource, 4096);
        return true;
    }();
    (void)ready;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const char* format : {"tiff", "jpeg", "png", "gif", "bmp"}) {
        try {
            (void)utils::ThumbsUtil::generateThumbNail(bytes, format, 16, 12);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
