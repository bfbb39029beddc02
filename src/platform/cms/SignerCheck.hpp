#pragma once
// The signer check of RFC 5652 5.6 over OpenSSL's CMS API, one signer at a
// time with a certificate chosen by the caller.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/X509Certificate.hpp"

namespace platform::cms {

// Whether signer `index` of the package (a ContentInfo holding a SignedData)
// verifies with `certificate`: the content's digest under the signer's
// digest algorithm, its messageDigest and contentType attributes, and the
// signature. `content` is the detached content; without it the package's
// own content is used, and a package carrying none fails. Throws CmsError
// (with OpenSSL's reason) for anything that does not check.
void verifySigner(std::span<const std::uint8_t> package, std::size_t index, const X509Certificate& certificate,
                  std::optional<std::span<const std::uint8_t>> content = std::nullopt);

}  // namespace platform::cms
