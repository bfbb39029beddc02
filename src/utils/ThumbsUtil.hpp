#pragma once
// PNG from encoded images: a TIFF converted whole, or a thumbnail of a fixed
// width and height.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace utils {

class ThumbsUtil {
public:
    ThumbsUtil() = delete;

    // The first image of the TIFF data, as PNG.
    static std::vector<std::uint8_t> convertToPNG(std::span<const std::uint8_t> tiff);
    // The first image of the data, decoded by the coder `formatName` names
    // ("jpg" and "default", in any case, are JPEG), stretched to exactly
    // width × height over an opaque black RGB canvas, as PNG.
    static std::vector<std::uint8_t> generateThumbNail(std::span<const std::uint8_t> bytes,
                                                       std::string_view formatName, int width, int height);

    // Console entry: --in=TIFF --out=PNG makes a 50 × 50 thumbnail.
    static int main(int argc, char** argv);
};

}  // namespace utils
