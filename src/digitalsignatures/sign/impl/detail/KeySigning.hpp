#pragma once
// The signing and verifying road shared by the key-holding signers.
#include <cstdint>
#include <span>
#include <vector>

#include "digitalsignatures/sign/SignatureType.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::sign::impl::detail {

// The key's algorithm must be the type's (an RSA key never signs under a DSA
// name); platform failures become SignerException with the failure as cause.
std::vector<std::uint8_t> signWith(const platform::PrivateKey& key, SignatureType type,
                                   std::span<const std::uint8_t> data);
bool verifyWith(const platform::PublicKey& key, SignatureType type, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> signature);

}  // namespace digitalsignatures::sign::impl::detail
