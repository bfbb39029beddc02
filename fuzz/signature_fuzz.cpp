// Signature bytes from outside, checked under every scheme with a key of
// each algorithm: a readable signature answers true or false, anything else
// is refused with an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <span>

#include "platform/keys/KeyPair.hpp"

namespace {

const std::map<platform::KeyAlgorithm, platform::KeyPair>& keys() {
    static const std::map<platform::KeyAlgorithm, platform::KeyPair> made{
        {platform::KeyAlgorithm::RSA, platform::generateKeyPair(platform::KeyAlgorithm::RSA, 1024)},
        {platform::KeyAlgorithm::DSA, platform::generateKeyPair(platform::KeyAlgorithm::DSA, 1024)},
        {platform::KeyAlgorithm::EC, platform::generateKeyPair(platform::KeyAlgorithm::EC, 256)}};
    return made;
}

}  // namespace

// First byte: the scheme row; second: how many of the following bytes are
// the data; the rest is the signature.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto schemes = platform::enums::values<platform::SignatureScheme>();
    const platform::SignatureScheme scheme = schemes[data[0] % schemes.size()];
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    const std::size_t split = std::min<std::size_t>(data[1], rest.size());
    for (const auto& [algorithm, pair] : keys()) {
        try {
            (void)pair.publicKey->verify(scheme, rest.first(split), rest.subspan(split));
        } catch (const platform::Exception&) {
        }
    }
    return 0;
}
