// The CAdES signer's readers over outside packages: listing the signers and
// verifying either answer or raise SignerException; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "platform/Log.hpp"

namespace {

// One signer, built on first use with a fixed alias and a memory store, serves every input, so the
// cost of constructing it is paid once.
const digitalsignatures::sign::impl::BouncyCastlePKCS7Signer& signer() {
    static const digitalsignatures::sign::impl::BouncyCastlePKCS7Signer instance(
        std::make_shared<digitalsignatures::sign::PKCS7SignatureParameters>(
            std::make_shared<digitalsignatures::Alias>("fuzz"), std::make_shared<digitalsignatures::store::MemoryStore>()));
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setSink([](std::string_view) {});
    // With badbit set, whatever is written to std::cerr is dropped, so messages sent there
    // directly are silenced along with the log.
    std::cerr.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input is passed over before either reader is called.
    if (size == 0) return 0;
    const std::span<const std::uint8_t> package(data, size);
    try {
        (void)signer().getSignatures(package);
    } catch (const digitalsignatures::sign::SignerException&) {
    }
    try {
        // Verification needs content to compare with, and one constant byte is enough to reach the
        // package parsing. The separate try block means it also runs when listing the signers has
        // failed.
        static const std::uint8_t content[] = {'x'};
        (void)signer().verify(content, package);
    } catch (const digitalsignatures::sign::SignerException&) {
    }
    return 0;
}
