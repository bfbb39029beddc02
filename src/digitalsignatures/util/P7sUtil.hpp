#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace digitalsignatures::util {

// Joins signature files made separately over one content into one package.
class P7sUtil {
public:
    P7sUtil() = delete;

    // One attached SignedData over `content` holding every signer of every
    // input as it was (nothing is verified or re-signed), and every input's
    // certificates, attribute certificates and CRLs, each once. An input
    // that is no SignedData throws platform::cms::CmsError or
    // platform::der::DerError; an empty list throws CmsError.
    static std::vector<std::uint8_t> mergeP7s(std::span<const std::uint8_t> content,
                                              const std::vector<std::vector<std::uint8_t>>& signatures);

    // P7sUtil --content=F --signature=F1 --signature=F2 ... --out=F; the
    // signatures in the order given.
    static int main(int argc, const char* const* argv);
};

}  // namespace digitalsignatures::util
