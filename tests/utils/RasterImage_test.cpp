/*
 * Pins down what the RasterImage wrapper over GraphicsMagick accepts and refuses. tiffHeader
 * builds a TIFF in memory through le16 and le32, while two tests encode a small canvas to PNG and
 * decode those bytes under various names. Oversized images, unlisted formats and broken data must
 * raise ImageException; sizes that are not positive numbers raise std::invalid_argument.
 */
#include "utils/RasterImage.hpp"

#include <gtest/gtest.h>

#include <magick/api.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using utils::ImageException;
using utils::RasterImage;

namespace {

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A little-endian TIFF whose header announces a width × height grey image;
// the pixel data is only a few bytes, so only the header can be read.
Bytes tiffHeader(std::uint32_t width, std::uint32_t height) {
    Bytes out = {'I', 'I', 42, 0};
    le32(out, 8);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // TIFF wants directory entries in ascending tag order. The last value is a byte count: 30000 *
    // 30000 = 900,000,000 still fits 32 bits, but larger products can wrap.
    const Entry entries[] = {{256, 4, width},   {257, 4, height}, {258, 3, 8},   {259, 3, 1},
                             {262, 3, 1},       {273, 4, 200},    {277, 3, 1},   {278, 4, height},
                             {279, 4, width * height}};
    le16(out, std::size(entries));
    for (const auto& e : entries) {
        le16(out, e.tag);
        le16(out, e.type);
        le32(out, 1);
        // A type 3 value fills half of the four-byte field, so two zero bytes pad it and each
        // entry stays 12 bytes long.
        if (e.type == 3) {
            le16(out, e.value);
            le16(out, 0);
        } else {
            le32(out, e.value);
        }
    }
    le32(out, 0);
    // 122 bytes are written so far: 8 header, 2 count, 9 * 12 entries, 4 end marker. Padding to
    // 256 leaves 56 bytes from strip offset 200.
    out.resize(256, 0x55);
    return out;
}

TEST(RasterImage, HugeHeaderIsRefusedBeforeDecoding) {
    try {
        RasterImage::decode(tiffHeader(30000, 30000), "tiff");
        FAIL() << "a 30000 x 30000 image was decoded";
    } catch (const ImageException& e) {
        // The pixel limit, not a read error on the missing pixel data.
        EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
    }
    EXPECT_THROW(RasterImage::decode(tiffHeader(40000, 10), "tiff"), ImageException);
}

TEST(RasterImage, OnlyTheAllowedCodersExist) {
    RasterImage::initialize();
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    for (const char* name : {"TIFF", "JPEG", "PNG", "GIF", "BMP"})
        EXPECT_NE(GetMagickInfo(name, &ex), nullptr) << name;
    for (const char* name : {"SVG", "MVG", "PS", "PDF", "TXT", "MSL", "URL", "HTTP", "MIFF", "XC", "TIF", "JPG"})
        EXPECT_EQ(GetMagickInfo(name, &ex), nullptr) << name;
    DestroyExceptionInfo(&ex);

    // Valid PNG bytes, so a refusal below comes from the name. Even the aliases "jpg" and "tif"
    // are refused at this level.
    const auto png = RasterImage::canvas(4, 4).encode("png");
    for (const char* name : {"svg", "mvg", "txt", "jpg", "tif", ""})
        EXPECT_THROW(RasterImage::decode(png, name), ImageException) << name;
    EXPECT_THROW(RasterImage::canvas(4, 4).encode("svg"), ImageException);
}

TEST(RasterImage, TheFormatNamePicksTheDecoder) {
    const auto png = RasterImage::canvas(7, 3).encode("png");
    const auto back = RasterImage::decode(png, "PNG");
    EXPECT_EQ(back.width(), 7u);
    EXPECT_EQ(back.height(), 3u);
    EXPECT_EQ(back.type(), utils::ImageType::RGB);
    // PNG data named as another format is not handed to the PNG decoder.
    for (const char* name : {"tiff", "jpeg", "gif", "bmp"}) EXPECT_THROW(RasterImage::decode(png, name), ImageException) << name;
    EXPECT_THROW(RasterImage::decode({}, "png"), ImageException);
    // The signature and IHDR chunk take 33 bytes, so 40 bytes still announce a size but hold no
    // complete image data.
    EXPECT_THROW(RasterImage::decode(Bytes(png.begin(), png.begin() + 40), "png"), ImageException);
}

TEST(RasterImage, CanvasLimits) {
    EXPECT_THROW(RasterImage::canvas(0, 5), std::invalid_argument);
    EXPECT_THROW(RasterImage::canvas(5, -1), std::invalid_argument);
    EXPECT_THROW(RasterImage::canvas(40000, 1), ImageException);
    EXPECT_THROW(RasterImage::canvas(20000, 20000), ImageException);
    // The check has to work on the doubles, since converting 1e300 or NaN to an integer is
    // undefined.
    EXPECT_THROW(utils::checkedCanvasSize(1e300, 1e300), ImageException);
    EXPECT_THROW(utils::checkedCanvasSize(std::nan(""), 4), std::invalid_argument);
    // 2.5 becomes 2, yet a product that floating point may leave a hair off 100 must still give
    // 100.
    EXPECT_EQ(utils::checkedCanvasSize(333 * (100.0 / 333), 2.5), (std::pair<unsigned long, unsigned long>{100, 2}));
}

}  // namespace
