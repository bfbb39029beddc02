/*
 * Turns encoded images into PNG bytes in memory, leaving each pixel operation to RasterImage; the
 * console entry adds the file reading and writing around the thumbnail step.
 */
#include "utils/ThumbsUtil.hpp"

#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/Ascii.hpp"
#include "platform/CommandLine.hpp"
#include "utils/RasterImage.hpp"

namespace utils {

std::vector<std::uint8_t> ThumbsUtil::convertToPNG(std::span<const std::uint8_t> tiff) {
    return RasterImage::decode(tiff, "tiff").encode("png");
}

std::vector<std::uint8_t> ThumbsUtil::generateThumbNail(std::span<const std::uint8_t> bytes,
                                                        std::string_view formatName, int width, int height) {
    const bool jpeg =
        platform::ascii::equalsIgnoreCase(formatName, "JPG") || platform::ascii::equalsIgnoreCase(formatName, "DEFAULT");
    // Runs before the decoding, so a side below one or a canvas past the limits throws before any
    // image work; resample() also requires sides that passed here.
    const auto [w, h] = checkedCanvasSize(width, height);
    const RasterImage image = RasterImage::decode(bytes, jpeg ? "JPEG" : formatName);
    const RasterImage scaled = image.resample(w, h);
    // The layer is exactly as large as the canvas, so black shows only through translucent pixels.
    return RasterImage::compose(w, h, {&scaled}).encode("png");
}

int ThumbsUtil::main(int argc, char** argv) {
    return platform::runConsoleProgram("ThumbsUtil", "ThumbsUtil --in=TIFF-FILE --out=PNG-FILE", [&] {
        const platform::CommandLine settings(argc, argv, {"in", "out"});
        const std::string in = settings.require("in");
        const std::string out = settings.require("out");
        const auto bytes = digitalsignatures::util::IOUtils::toByteArray(std::filesystem::path(in));
        const auto png = generateThumbNail(bytes, "tiff", 50, 50);
        // The output is touched only once there is a thumbnail to put in it.
        platform::writeFileBytes(out, png);
        return platform::EXIT_DONE;
    });
}

}  // namespace utils
