/*
 * Combines separately made signature packages over the same content into one, by giving a builder
 * the content and then everything each input holds. main is the command line around mergeP7s: it
 * reads the files, merges them in memory and writes the outcome.
 */
#include "digitalsignatures/util/P7sUtil.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/CommandLine.hpp"
#include "platform/cms/SignedData.hpp"

namespace digitalsignatures::util {

namespace {

using Bytes = std::vector<std::uint8_t>;

}  // namespace

std::vector<std::uint8_t> P7sUtil::mergeP7s(std::span<const std::uint8_t> content,
                                            const std::vector<std::vector<std::uint8_t>>& signatures) {
    // Refused up front, since the builder would otherwise be asked to encode a package with no
    // signers.
    if (signatures.empty()) throw platform::cms::CmsError("no signatures to merge");
    platform::cms::SignedDataBuilder builder;
    builder.setContent(content);
    // Inputs are parsed one at a time in list order. One that cannot be read throws here, before
    // anything is encoded.
    for (const auto& signature : signatures) builder.addAllFrom(platform::cms::SignedDataView::read(signature));
    return builder.encode();
}

int P7sUtil::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram(
        "P7sUtil", "P7sUtil --content=FILE --signature=FILE [--signature=FILE ...] --out=FILE", [&] {
            const platform::CommandLine line(argc, argv, {"content", "signature", "out"},
                                            platform::CommandLine::Repeating{{"signature"}});
            const Bytes content = platform::readFileBytes(line.require("content"));
            const auto paths = line.getAll("signature");
            if (paths.empty()) throw platform::UsageError("missing --signature=...");
            const std::string out = line.require("out");
            std::vector<Bytes> signatures;
            for (const auto& path : paths) signatures.push_back(platform::readFileBytes(path));
            // The merge finishes before writing is called, so a bad input does not touch the
            // output file.
            platform::writeFileBytes(out, mergeP7s(content, signatures));
            return platform::EXIT_DONE;
        });
}

}  // namespace digitalsignatures::util
