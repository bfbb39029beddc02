// Thumbnails and PNG conversion of gm-made images, checked with pngcheck.
#include "utils/ThumbsUtil.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/ImageFixtures.hpp"
#include "utils/RasterImage.hpp"

using utils::ImageException;
using utils::ThumbsUtil;

namespace {

struct Source {
    const char* format;  // gm's name for the file
    const char* name;    // what the caller passes
};

TEST(ThumbsUtilInterop, ThumbnailsHaveTheAskedSize) {
    testenv::TempDir dir;
    // Case does not matter in the names, and "Default" must read a JPEG. RasterImage::decode
    // refuses "jpg", so accepting that alias is up to ThumbsUtil.
    const Source sources[] = {{"tiff", "tiff"}, {"jpeg", "jpg"}, {"jpeg", "Default"},
                              {"jpeg", "JPEG"}, {"png", "png"},  {"gif", "GIF"},
                              {"bmp", "bmp"}};
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        // Wider than tall: the thumbnail does not keep the proportions.
        const auto input = imagefixtures::gm(dir, "-size 160x40 gradient:red-blue", s.format);
        // Keeping the 4:1 shape would give 80x20, so a height of 60 shows that the image was
        // stretched to the asked size.
        const auto png = ThumbsUtil::generateThumbNail(input, s.name, 80, 60);
        EXPECT_EQ(imagefixtures::pngSize(png), std::make_pair(80u, 60u));
        EXPECT_EQ(imagefixtures::pngcheckErrors(dir, png), "");
    }
}

TEST(ThumbsUtilInterop, TranslucentAndMultiFrameInputs) {
    testenv::TempDir dir;
    // The final 40 is hexadecimal for 64 of 255, so the source pixels are partly transparent and
    // there is real alpha to lose.
    const auto translucent = imagefixtures::gm(dir, "-size 30x30 xc:#00ff0040", "png");
    const auto flat = ThumbsUtil::generateThumbNail(translucent, "png", 10, 10);
    EXPECT_EQ(imagefixtures::pngSize(flat), std::make_pair(10u, 10u));
    // Byte 25, read below, is the PNG colour type: 8 signature, 4 chunk length, 4 chunk name, 4
    // width, 4 height and 1 bit depth come before it.
    EXPECT_EQ(imagefixtures::pngcheckErrors(dir, flat), "");
    // The thumbnail is opaque RGB: no alpha channel in the PNG (colour type 2,
    // or grey/palette without alpha).
    EXPECT_TRUE(flat[25] == 2 || flat[25] == 0 || flat[25] == 3) << int(flat[25]);

    // The two pages differ in size, so the size of the result tells which one was converted: 20x10
    // means the first.
    const auto pages = imagefixtures::gm(dir, "-size 20x10 xc:red -size 90x90 xc:blue -adjoin", "tiff");
    const auto first = ThumbsUtil::convertToPNG(pages);
    EXPECT_EQ(imagefixtures::pngSize(first), std::make_pair(20u, 10u));
}

TEST(ThumbsUtilInterop, ConvertsTiffWhole) {
    testenv::TempDir dir;
    // PNG cannot store CMYK, so that source also needs a colour conversion.
    for (const char* arguments : {"-size 123x45 gradient:white-black", "-size 64x32 xc:orange -colorspace CMYK",
                                  "-size 40x40 xc:gray -depth 16", "-size 33x17 xc:red -compress LZW"}) {
        SCOPED_TRACE(arguments);
        const auto tiff = imagefixtures::gm(dir, arguments, "tiff");
        const auto png = ThumbsUtil::convertToPNG(tiff);
        // The expected size comes from decoding the same TIFF, which ties the conversion to
        // RasterImage and shows that nothing is scaled.
        const auto expected = utils::RasterImage::decode(tiff, "tiff");
        EXPECT_EQ(imagefixtures::pngSize(png), std::make_pair(static_cast<std::uint32_t>(expected.width()),
                                                              static_cast<std::uint32_t>(expected.height())));
        EXPECT_EQ(imagefixtures::pngcheckErrors(dir, png), "");
    }
}

TEST(ThumbsUtilInterop, Refusals) {
    testenv::TempDir dir;
    // One valid JPEG serves the next five checks, so each refusal is due to the name, the expected
    // format or the asked size.
    const auto jpeg = imagefixtures::gm(dir, "-size 16x16 xc:red", "jpeg");
    EXPECT_THROW(ThumbsUtil::generateThumbNail(jpeg, "tiff", 10, 10), ImageException);
    EXPECT_THROW(ThumbsUtil::generateThumbNail(jpeg, "svg", 10, 10), ImageException);
    // convertToPNG takes no format name and accepts only TIFF data here, so a readable JPEG is
    // still refused.
    EXPECT_THROW(ThumbsUtil::convertToPNG(jpeg), ImageException);
    EXPECT_THROW(ThumbsUtil::generateThumbNail(jpeg, "jpg", 0, 10), std::invalid_argument);
    // Positive but far too large, 10 billion pixels, hence ImageException instead of the
    // std::invalid_argument that a zero side gives.
    EXPECT_THROW(ThumbsUtil::generateThumbNail(jpeg, "jpg", 100000, 100000), ImageException);
    // SVG text passed as "png" must fail, not be recognised by its content and rendered.
    const auto svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    EXPECT_THROW(ThumbsUtil::generateThumbNail(imagefixtures::Bytes(svg.begin(), svg.end()), "png", 10, 10),
                 ImageException);
}

}  // namespace
