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

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // Written beside the target and renamed over it, so a failed run leaves
    // any earlier file whole.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

std::vector<std::uint8_t> P7sUtil::mergeP7s(std::span<const std::uint8_t> content,
                                            const std::vector<std::vector<std::uint8_t>>& signatures) {
    if (signatures.empty()) throw platform::cms::CmsError("no signatures to merge");
    platform::cms::SignedDataBuilder builder;
    builder.setContent(Bytes(content.begin(), content.end()));
    for (const auto& signature : signatures) builder.addAllFrom(platform::cms::SignedDataView::read(signature));
    return builder.encode();
}

int P7sUtil::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram(
        "P7sUtil", "P7sUtil --content=FILE --signature=FILE [--signature=FILE ...] --out=FILE", [&] {
            const platform::CommandLine line(argc, argv, {"content", "signature", "out"},
                                            platform::CommandLine::Repeating{{"signature"}});
            const Bytes content = readFile(line.require("content"));
            const auto paths = line.getAll("signature");
            if (paths.empty()) throw platform::UsageError("missing --signature=...");
            const std::string out = line.require("out");
            std::vector<Bytes> signatures;
            for (const auto& path : paths) signatures.push_back(readFile(path));
            writeFile(out, mergeP7s(content, signatures));
            return platform::EXIT_DONE;
        });
}

}  // namespace digitalsignatures::util
