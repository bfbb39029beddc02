#pragma once
// Images for the image tests, made at test time with the gm tool, and a
// look at the PNG that comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/TestEnv.hpp"

namespace imagefixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readBytes(const std::filesystem::path& path) {
    const std::string text = testenv::readFile(path);
    return Bytes(text.begin(), text.end());
}

// `gm convert <arguments> <format>:<file>` in dir; the file's bytes.
inline Bytes gm(const testenv::TempDir& dir, const std::string& arguments, const std::string& format) {
    static int counter = 0;
    const auto file = dir / ("fixture" + std::to_string(++counter) + "." + format);
    const auto result = testenv::run("gm convert " + arguments + " " + format + ":" + file.string());
    EXPECT_EQ(result.status, 0) << result.output;
    return readBytes(file);
}

// Width and height from the PNG signature and IHDR chunk; {0, 0} if the
// bytes do not start as a PNG.
inline std::pair<std::uint32_t, std::uint32_t> pngSize(const Bytes& png) {
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
        std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
        return {0, 0};
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
               std::uint32_t{png[at + 3]};
    };
    return {be32(16), be32(20)};
}

// pngcheck's verdict on the bytes: empty when it finds no error.
inline std::string pngcheckErrors(const testenv::TempDir& dir, const Bytes& png) {
    const auto file = dir / "checked.png";
    testenv::writeFile(file, std::string(png.begin(), png.end()));
    const auto result = testenv::run("pngcheck " + file.string());
    return result.status == 0 ? std::string() : result.output;
}

}  // namespace imagefixtures
