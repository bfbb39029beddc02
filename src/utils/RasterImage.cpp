/*
 * Wraps GraphicsMagick's C calls so that images, settings and error records are released on every
 * exit and failures surface as exceptions. A one-time setup restricts the coders and installs the
 * limits before the first decode, encode or canvas. Decoding turns bytes into one shared,
 * read-only image; resampling and composing build new images from it, and encoding works on a
 * clone. Since the native image is shared between copies, code here must clone before it changes a
 * source.
 */
#include "utils/RasterImage.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <magick/api.h>

#include "platform/Ascii.hpp"

namespace utils {

namespace {

// The coders kept, by the names GraphicsMagick registers them under.
constexpr std::array<std::string_view, 5> kAllowedCoders = {"TIFF", "JPEG", "PNG", "GIF", "BMP"};

// Owns one error record for the length of a scope. It cannot be copied, because two guards would
// destroy the same strings.
struct ExceptionGuard {
    ExceptionInfo info;
    ExceptionGuard() { GetExceptionInfo(&info); }
    ~ExceptionGuard() { DestroyExceptionInfo(&info); }
    ExceptionGuard(const ExceptionGuard&) = delete;
    ExceptionGuard& operator=(const ExceptionGuard&) = delete;

    // Either string may be null, so a missing reason gets a general text and an empty description
    // adds no parentheses.
    std::string text() const {
        std::string out = info.reason != nullptr ? info.reason : "image operation failed";
        if (info.description != nullptr && *info.description != '\0') out += std::string(" (") + info.description + ")";
        return out;
    }
    // Warnings rank below ErrorException and do not count, so an image decoded with a mere warning
    // is kept; fatal errors rank above it and do count.
    bool isError() const { return info.severity >= ErrorException; }
};

struct ImageInfoDeleter {
    void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
using ImageInfoPtr = std::unique_ptr<ImageInfo, ImageInfoDeleter>;

// Frees the whole list rather than one frame, so extra frames of a rejected decode go with it.
struct ImageDeleter {
    void operator()(Image* image) const { DestroyImageList(image); }
};
using OwnedImage = std::unique_ptr<Image, ImageDeleter>;

ImageInfoPtr newImageInfo() {
    ImageInfoPtr info(CloneImageInfo(nullptr));
    if (!info) throw std::bad_alloc();
    return info;
}

// Cuts the text to the array's size less one and always terminates it. Taking the array by
// reference keeps its real size for sizeof, and the text itself needs no terminator.
void copyName(char (&target)[MaxTextExtent], std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof target - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// Discards the message: callers learn of failures from the ExceptionInfo they pass or from the
// image's own exception record.
void quiet(const ExceptionType, const char*, const char*) {}

MagickPassFail denyAccess(const ConfirmAccessMode, const char*, ExceptionInfo*) { return MagickFail; }

void setUp() {
    ExceptionGuard ex;
    // The host and the tests own the signals; a coder must not exit on them.
    if (InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &ex.info) != MagickPass)
        throw ImageException("GraphicsMagick did not start: " + ex.text());
    SetWarningHandler(quiet);
    SetErrorHandler(quiet);
    // We only ever decode and encode memory; nothing inside a coder may open
    // a file or a URL.
    MagickSetConfirmAccessHandler(denyAccess);

    // The library enforces these while decoding; checkedCanvasSize() applies the same constants to
    // the sides computed here.
    SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(RasterImage::MAX_PIXELS));
    SetMagickResourceLimit(WidthResource, static_cast<magick_int64_t>(RasterImage::MAX_SIDE));
    SetMagickResourceLimit(HeightResource, static_cast<magick_int64_t>(RasterImage::MAX_SIDE));

    // Every coder is built in, so the registry is complete once set up:
    // remove every format name but the allowed ones.
    MagickInfo** all = GetMagickInfoArray(&ex.info);
    if (all == nullptr) throw ImageException("GraphicsMagick lists no coders: " + ex.text());
    // Names are copied first and unregistered after the walk, because unregistering destroys the
    // entries that the array points to.
    std::vector<std::string> remove;
    for (MagickInfo** p = all; *p != nullptr; ++p) {
        const std::string_view name = (*p)->name;
        bool keep = false;
        for (auto allowed : kAllowedCoders) keep = keep || name == allowed;
        if (!keep) remove.emplace_back(name);
    }
    MagickFree(all);
    for (const auto& name : remove) UnregisterMagickInfo(name.c_str());
}

// Must be called while the guard is still alive, since its text is copied into the exception
// before unwinding destroys it.
[[noreturn]] void fail(const char* what, const ExceptionGuard& ex) {
    throw ImageException(std::string(what) + ": " + ex.text());
}

}  // namespace

void RasterImage::initialize() {
    static std::once_flag once;
    // Concurrent first callers wait until the setup has finished. If it throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, setUp);
}

std::string coderName(std::string_view formatName) {
    // Only the five full names match: "png" gives "PNG", while "jpg" matches none and throws.
    for (auto allowed : kAllowedCoders)
        if (platform::ascii::equalsIgnoreCase(formatName, allowed)) return std::string(allowed);
    throw ImageException("Unsupported image format: \"" + std::string(formatName) + "\"");
}

std::pair<unsigned long, unsigned long> checkedCanvasSize(double width, double height) {
    // A hair of slack so that 333 × (100 / 333) is 100, not 99.
    const double w = std::floor(width + 1e-9);
    const double h = std::floor(height + 1e-9);
    // The negated comparisons also catch NaN, which fails every ordering test. Non-finite sides
    // are printed as 0 because converting them to an integer would be undefined.
    if (!(w >= 1) || !(h >= 1))
        throw std::invalid_argument("Width (" + std::to_string(static_cast<long long>(std::isfinite(w) ? w : 0)) +
                                    ") and height (" +
                                    std::to_string(static_cast<long long>(std::isfinite(h) ? h : 0)) +
                                    ") cannot be <= 0");
    const double side = static_cast<double>(RasterImage::MAX_SIDE);
    // Infinity passes the test above and is stopped here. Both limits matter: 20000 × 20000 is
    // within the side limit but makes 400 million pixels, four times the allowed total.
    if (!(w <= side) || !(h <= side) || w * h > static_cast<double>(RasterImage::MAX_PIXELS))
        throw ImageException("Image too large: limits are " + std::to_string(RasterImage::MAX_SIDE) +
                             " pixels a side and " + std::to_string(RasterImage::MAX_PIXELS) + " pixels");
    // Both sides now lie between 1 and MAX_SIDE, so the conversions cannot overflow.
    return {static_cast<unsigned long>(w), static_cast<unsigned long>(h)};
}

// The last copy to go frees the native image. The cast is needed because the pointer is held as
// const while the destroy call takes a mutable one.
RasterImage::RasterImage(_Image* image) : image_(image, [](const _Image* p) { DestroyImageList(const_cast<Image*>(p)); }) {
    if (image == nullptr) throw std::invalid_argument("RasterImage: no image");
}

RasterImage RasterImage::decode(std::span<const std::uint8_t> bytes, std::string_view formatName) {
    initialize();
    const std::string coder = coderName(formatName);
    if (bytes.empty()) throw ImageException("No image data");
    auto info = newImageInfo();
    // "CODER:" pins the decoder; without it the data's signature would choose.
    copyName(info->filename, coder + ":");
    copyName(info->magick, coder);
    info->subimage = 0;
    info->subrange = 1;  // the first image only
    ExceptionGuard ex;
    OwnedImage image(BlobToImage(info.get(), bytes.data(), bytes.size(), &ex.info));
    // A coder can return a partial image along with an error, so a non-null result is not enough;
    // the owner frees it when this throws.
    if (!image || ex.isError()) fail("Cannot decode the image", ex);
    // A coder may still hand back more frames than asked for.
    if (image->next != nullptr) {
        DestroyImageList(image->next);
        image->next = nullptr;
    }
    return RasterImage(image.release());
}

std::vector<std::uint8_t> RasterImage::encode(std::string_view formatName) const {
    initialize();
    const std::string coder = coderName(formatName);
    auto info = newImageInfo();
    copyName(info->magick, coder);
    // Asks for a single image per output rather than several frames joined in one.
    info->adjoin = MagickFalse;
    ExceptionGuard ex;
    // The encoders write into the image's own fields (file name, format), so
    // they get a copy; pixels are shared until written to.
    OwnedImage copy(CloneImage(image_.get(), 0, 0, MagickTrue, &ex.info));
    if (!copy) fail("Cannot copy the image", ex);
    copyName(copy->filename, coder + ":");
    copyName(copy->magick, coder);
    std::size_t length = 0;
    void* blob = ImageToBlob(info.get(), copy.get(), &length, &ex.info);
    if (blob == nullptr || length == 0 || ex.isError()) {
        // The blob has no owning wrapper, so it must be freed before fail() throws.
        if (blob != nullptr) MagickFree(blob);
        fail("Cannot encode the image", ex);
    }
    const auto* p = static_cast<const std::uint8_t*>(blob);
    std::vector<std::uint8_t> out(p, p + length);
    MagickFree(blob);
    return out;
}

namespace {

// Callers run initialize() and check the sides first; neither is done here.
OwnedImage blackCanvas(unsigned long w, unsigned long h) {
    auto info = newImageInfo();
    OwnedImage image(AllocateImage(info.get()));
    if (!image) throw std::bad_alloc();
    image->columns = w;
    image->rows = h;
    image->colorspace = RGBColorspace;
    image->matte = MagickFalse;
    image->depth = 8;
    image->background_color.red = image->background_color.green = image->background_color.blue = 0;
    // Opacity counts the other way from alpha in this library: the opaque value is zero.
    image->background_color.opacity = OpaqueOpacity;
    ExceptionGuard ex;
    // The size, colour space and background must be set by now, since this call creates the pixels
    // and fills them from those fields.
    if (SetImageEx(image.get(), OpaqueOpacity, &ex.info) != MagickPass) fail("Cannot make the canvas", ex);
    return image;
}

}  // namespace

RasterImage RasterImage::canvas(long width, long height) {
    initialize();
    const auto [w, h] = checkedCanvasSize(static_cast<double>(width), static_cast<double>(height));
    return RasterImage(blackCanvas(w, h).release());
}

RasterImage RasterImage::resample(unsigned long width, unsigned long height) const {
    ExceptionGuard ex;
    // Returns a new image and leaves the shared source unchanged; the blur of 1.0 keeps the filter
    // at its normal width.
    OwnedImage out(ResizeImage(image_.get(), width, height, LanczosFilter, 1.0, &ex.info));
    if (!out || ex.isError()) fail("Cannot scale the image", ex);
    return RasterImage(out.release());
}

// Later layers cover earlier ones, so the order of the list matters. The sides are not checked
// here and should come from checkedCanvasSize().
RasterImage RasterImage::compose(unsigned long width, unsigned long height,
                                 std::initializer_list<const RasterImage*> layers) {
    initialize();
    OwnedImage canvas = blackCanvas(width, height);
    ExceptionGuard ex;
    for (const RasterImage* layer : layers) {
        const Image* source = layer->image_.get();
        OwnedImage converted;
        // Colours must be in RGB before they are blended with the canvas. The conversion runs in
        // place, hence the clone, and `converted` has to outlive the draw because `source` then
        // points into it.
        if (!IsRGBColorspace(source->colorspace)) {
            converted.reset(CloneImage(source, 0, 0, MagickTrue, &ex.info));
            if (!converted || TransformColorspace(converted.get(), RGBColorspace) != MagickPass)
                fail("Cannot convert the image to RGB", ex);
            source = converted.get();
        }
        if (CompositeImage(canvas.get(), OverCompositeOp, source, 0, 0) != MagickPass) {
            // Compositing records its error in the canvas, not in `ex`, so it is copied over for
            // fail() to report the reason.
            CopyException(&ex.info, &canvas->exception);
            fail("Cannot draw the image", ex);
        }
    }
    // The canvas has no alpha whatever was drawn on it.
    canvas->matte = MagickFalse;
    return RasterImage(canvas.release());
}

std::size_t RasterImage::width() const { return image_->columns; }

std::size_t RasterImage::height() const { return image_->rows; }

ImageType RasterImage::type() const {
    // Tested before the alpha flag, so a CMYK image with transparency is CUSTOM, not ARGB.
    if (!IsRGBColorspace(image_->colorspace)) return ImageType::CUSTOM;
    return image_->matte ? ImageType::ARGB : ImageType::RGB;
}

}  // namespace utils
