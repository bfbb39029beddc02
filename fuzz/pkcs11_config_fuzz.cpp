// The token store's configuration text, which a setting file supplies.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)platform::Pkcs11Config::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    return 0;
}
