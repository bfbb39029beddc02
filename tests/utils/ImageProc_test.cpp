/*
 * Checks image scaling and writing on blank canvases and on generated samples. Scaling has two
 * ways: a redraw that yields RGB, and a resampling that keeps the source's colour model, chosen in
 * the box version by its last argument. The writers are checked by reading their output back. Bad
 * arguments give std::invalid_argument, while oversized results and unknown formats give
 * ImageException.
 */
#include "utils/ImageProc.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "support/ImageFixtures.hpp"

using utils::ImageException;
using utils::ImageProc;
using utils::ImageType;
using utils::RasterImage;

namespace {

RasterImage decoded(const std::string& bytes, const char* format) {
    return RasterImage::decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), format);
}

// The factor is the smaller of box width by image width and box height by image height, so the
// result fits and keeps its proportions. For 1x3 in a box of 100 it is 33.3, giving 33x100.
TEST(ImageProc, BoxScaling) {
    const ImageProc proc;
    struct Case {
        long width, height;
        bool tiff;
        std::size_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {400, 200, false, 100, 50},  // factor 0.25
        {50, 20, false, 100, 40},    // factor 2: smaller images grow
        {400, 200, true, 100, 50},
        {333, 333, false, 100, 100},
        {1, 3, true, 33, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto out = proc.scale(RasterImage::canvas(c.width, c.height), 100, 100, c.tiff);
        EXPECT_EQ(out.width(), c.expectedWidth);
        EXPECT_EQ(out.height(), c.expectedHeight);
        EXPECT_EQ(out.type(), ImageType::RGB);
    }
}

TEST(ImageProc, FactorOne) {
    const ImageProc proc;
    const auto source = RasterImage::canvas(30, 20);
    // At factor 1 the resampling way gives the source back, while the redraw still makes a new
    // image of equal size.
    EXPECT_TRUE(proc.scaleTIFF(1.0, source).sameAs(source));
    const auto redrawn = proc.scale(1.0, source);
    EXPECT_FALSE(redrawn.sameAs(source));
    EXPECT_EQ(redrawn.width(), 30u);
    EXPECT_EQ(redrawn.height(), 20u);
}

TEST(ImageProc, ColourModels) {
    testenv::TempDir dir;
    const ImageProc proc;
    // CMYK stays CMYK on the resampling way, so the box falls back to the redraw.
    const auto cmyk = RasterImage::decode(imagefixtures::gm(dir, "-size 80x40 xc:orange -colorspace CMYK", "tiff"), "tiff");
    // Stops here if the sample was not decoded as CMYK, since the checks below would then prove
    // nothing about the fallback.
    ASSERT_EQ(cmyk.type(), ImageType::CUSTOM);
    EXPECT_EQ(proc.scaleTIFF(0.5, cmyk).type(), ImageType::CUSTOM);
    const auto boxed = proc.scale(cmyk, 40, 40, true);
    EXPECT_EQ(boxed.type(), ImageType::RGB);
    // Factor 0.5 for 80x40 in a 40x40 box: the width sets the limit, and the fallback must keep
    // the same size.
    EXPECT_EQ(boxed.width(), 40u);
    EXPECT_EQ(boxed.height(), 20u);
    // Alpha is kept by the resampling, not by the redraw onto RGB.
    const auto translucent =
        RasterImage::decode(imagefixtures::gm(dir, "-size 80x40 xc:#ff000080", "png"), "png");
    // The colour's last two digits, 80, are its alpha, about half opaque.
    ASSERT_EQ(translucent.type(), ImageType::ARGB);
    EXPECT_EQ(proc.scale(translucent, 40, 40, true).type(), ImageType::ARGB);
    EXPECT_EQ(proc.scale(translucent, 40, 40, false).type(), ImageType::RGB);
}

TEST(ImageProc, CanvasBounds) {
    const ImageProc proc;
    const auto source = RasterImage::canvas(10, 10);
    EXPECT_THROW(proc.scale(0.05, source), std::invalid_argument);  // 0.5 pixels wide
    EXPECT_THROW(proc.scaleTIFF(0.0, source), std::invalid_argument);
    EXPECT_THROW(proc.scale(-1.0, source), std::invalid_argument);
    // A tiny image in a huge box would enlarge without end.
    EXPECT_THROW(proc.scale(RasterImage::canvas(1, 1), 100000, 100000, false), ImageException);
    // The limit also holds for a factor given directly: 10 x 5000 is 50000 pixels a side.
    EXPECT_THROW(proc.scaleTIFF(5000.0, source), ImageException);
}

TEST(ImageProc, Writers) {
    testenv::TempDir dir;
    const ImageProc proc;
    struct Case {
        long width, height;
        int max;
        std::uint32_t expectedWidth, expectedHeight;
    };
    // max bounds the longer side and only ever shrinks here: 50x20 stays as it is, whereas box
    // scaling would enlarge it to 100x40.
    const Case cases[] = {{400, 200, 100, 100, 50}, {200, 400, 100, 50, 100}, {50, 20, 100, 50, 20}};
    for (const auto& c : cases) {
        std::ostringstream out;
        proc.convertImageToPNG(RasterImage::canvas(c.width, c.height), out, c.max);
        const std::string text = out.str();
        const imagefixtures::Bytes png(text.begin(), text.end());
        // The size comes from the written PNG, so this covers the encoder as well as the scaling.
        EXPECT_EQ(imagefixtures::pngSize(png), std::make_pair(c.expectedWidth, c.expectedHeight));
        EXPECT_EQ(imagefixtures::pngcheckErrors(dir, png), "");
    }
    std::ostringstream sink;
    EXPECT_THROW(proc.convertImageToPNG(RasterImage::canvas(5, 5), sink, 0), std::invalid_argument);

    std::ostringstream jpeg;
    // The format name is accepted in capitals. Only the size is compared afterwards, because JPEG
    // does not keep exact pixels.
    proc.writeImage(RasterImage::canvas(12, 8), "JPEG", jpeg);
    const auto back = decoded(jpeg.str(), "jpeg");
    EXPECT_EQ(back.width(), 12u);
    EXPECT_EQ(back.height(), 8u);
    EXPECT_THROW(proc.writeImage(RasterImage::canvas(12, 8), "svg", sink), ImageException);
}

}  // namespace
