// Thumbnails through ThumbsUtil against the same GraphicsMagick calls made
// inline, and stepping through combinations against a plain index loop.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <magick/api.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "utils/CombinationGen.hpp"
#include "utils/RasterImage.hpp"
#include "utils/ThumbsUtil.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A TIFF of width × height with some texture, so that neither the coder nor
// the filter has it easy.
const Bytes& tiff(unsigned long width, unsigned long height) {
    // Entries are kept per size for the life of the process. A std::map never moves its elements,
    // so a returned reference stays valid when another size is added later. Indexing creates an
    // empty entry, and that emptiness marks a size not built yet; if building throws, the entry
    // stays empty and the next call tries again.
    static std::map<std::pair<unsigned long, unsigned long>, Bytes> cache;
    auto& out = cache[{width, height}];
    if (!out.empty()) return out;
    utils::RasterImage::initialize();
    std::vector<std::uint8_t> pixels(width * height * 3);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) {
            // Rows follow one another without padding, three bytes to a pixel: at width 640 the
            // pixel x = 2, y = 1 starts at (640 + 2) * 3 = 1926.
            auto* p = &pixels[(y * width + x) * 3];
            // Multiplying before dividing keeps the gradient from collapsing to zero in integer
            // arithmetic: 639 * 255 / 640 gives 254, still within a byte.
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            // The remainder fits a byte and jumps from pixel to pixel: 20 * 30 = 600 gives 98.
            p[2] = static_cast<std::uint8_t>((x * y) % 251);
        }
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    Image* image = ConstituteImage(width, height, "RGB", CharPixel, pixels.data(), &ex);
    if (image == nullptr) throw std::runtime_error("ConstituteImage failed");
    out = utils::RasterImage(image).encode("tiff");
    DestroyExceptionInfo(&ex);
    return out;
}

void BM_Thumbnail(benchmark::State& state) {
    // The input is fetched before the timed loop, so building the TIFF on first use is not
    // measured.
    const Bytes& input = tiff(static_cast<unsigned long>(state.range(0)), static_cast<unsigned long>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(utils::ThumbsUtil::generateThumbNail(input, "tiff", 50, 50));
}
// The arguments and UseRealTime become part of the registered name, as in
// BM_Thumbnail/640/480/real_time, and main looks the results up by that name.
BENCHMARK(BM_Thumbnail)->Args({640, 480})->Args({2480, 3508})->Unit(benchmark::kMillisecond)->UseRealTime();

// Decode, resample, draw over a black canvas, encode: the library's steps
// without its checks and wrappers.
void BM_ThumbnailInlineGM(benchmark::State& state) {
    const Bytes& input = tiff(static_cast<unsigned long>(state.range(0)), static_cast<unsigned long>(state.range(1)));
    // A null argument gives an info with default settings. The one info serves every pass, for
    // decoding and encoding alike.
    ImageInfo* info = CloneImageInfo(nullptr);
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    for (auto _ : state) {
        // The encode at the end of the previous pass left the format as PNG, so the TIFF names
        // have to be set again before each decode.
        std::snprintf(info->filename, sizeof info->filename, "TIFF:");
        std::snprintf(info->magick, sizeof info->magick, "TIFF");
        // Starting at image 0 with a count of 1 limits the decode to the first page.
        info->subimage = 0;
        info->subrange = 1;
        Image* image = BlobToImage(info, input.data(), input.size(), &ex);
        // Both sides are forced to 50 whatever the input's proportions, so the result covers the
        // whole canvas when composited at 0, 0.
        Image* scaled = ResizeImage(image, 50, 50, LanczosFilter, 1.0, &ex);
        Image* canvas = AllocateImage(info);
        canvas->columns = 50;
        canvas->rows = 50;
        // SetImageEx fills the canvas from its background colour, so the colour and the dimensions
        // must be in place before that call.
        canvas->background_color.red = canvas->background_color.green = canvas->background_color.blue = 0;
        canvas->background_color.opacity = OpaqueOpacity;
        SetImageEx(canvas, OpaqueOpacity, &ex);
        CompositeImage(canvas, OverCompositeOp, scaled, 0, 0);
        // With matte off the PNG is written without an alpha channel.
        canvas->matte = MagickFalse;
        std::snprintf(canvas->magick, sizeof canvas->magick, "PNG");
        std::snprintf(info->magick, sizeof info->magick, "PNG");
        std::size_t length = 0;
        void* blob = ImageToBlob(info, canvas, &length, &ex);
        benchmark::DoNotOptimize(blob);
        // ImageToBlob hands over memory that the caller owns, and it must go back through
        // GraphicsMagick's own allocator.
        MagickFree(blob);
        DestroyImage(canvas);
        DestroyImage(scaled);
        // A decoder returns the head of an image list, so the whole list is released rather than a
        // single frame.
        DestroyImageList(image);
    }
    DestroyExceptionInfo(&ex);
    DestroyImageInfo(info);
}
BENCHMARK(BM_ThumbnailInlineGM)->Args({640, 480})->Args({2480, 3508})->Unit(benchmark::kMillisecond)->UseRealTime();

// Both walks share these bounds, and the label printed in main spells out 24 choose 6, so a change
// here needs one there.
constexpr int N = 24;
constexpr int R = 6;  // 134596 combinations

void BM_CombinationStepping(benchmark::State& state) {
    for (auto _ : state) {
        // A walk uses the generator up, so each iteration builds a new one and measures a complete
        // pass, construction included.
        utils::CombinationGen gen(N, R);
        std::int64_t sum = 0;
        while (gen.hasMore()) sum += gen.getNext()[R - 1];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CombinationStepping)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lexicographic walk counted with a plain integer.
void BM_PlainIndexLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::int32_t> a(R);
        for (int i = 0; i < R; ++i) a[static_cast<std::size_t>(i)] = i;
        // The first combination, 0 to 5, is counted here because the loop below adds only after it
        // has stepped.
        std::int64_t sum = a[R - 1];
        for (;;) {
            // Finds the rightmost position that can still grow. Position i may reach at most N - R
            // + i, so 18 for the first and 23 for the last; when all are at their limit, i falls
            // to -1 and the walk is over.
            int i = R - 1;
            while (i >= 0 && a[static_cast<std::size_t>(i)] == N - R + i) --i;
            if (i < 0) break;
            ++a[static_cast<std::size_t>(i)];
            // The positions to the right restart just above the one that grew: 0 1 2 3 4 23 steps
            // to 0 1 2 3 5 6.
            for (int j = i + 1; j < R; ++j) a[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(i)] + j - i;
            sum += a[R - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainIndexLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The sizes are written as they appear in the registered names, width before height.
    for (const char* size : {"640/480", "2480/3508"})
        reporter.printRatio(std::string("BM_Thumbnail/") + size + "/real_time",
                            std::string("BM_ThumbnailInlineGM/") + size + "/real_time",
                            std::string("thumbnail of a ") + size + " TIFF / the same GraphicsMagick calls inline");
    reporter.printRatio("BM_CombinationStepping/real_time", "BM_PlainIndexLoop/real_time",
                        "combination stepping (24 choose 6) / a plain index loop");
    benchmark::Shutdown();
    return 0;
}
