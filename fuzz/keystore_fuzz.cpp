// Key-store files from outside: the JKS and PKCS#12 readers, then every
// entry's chain and key. The first byte picks the format.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/Exception.hpp"
#include "platform/keystore/jks/JksKeyStore.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"

namespace {

void walk(platform::KeyStore& store, const std::string& bytes) {
    const platform::Secret password("changeit");
    std::istringstream in(bytes);
    try {
        // No store password for JKS: the entries are read without the
        // integrity check, so mutated keys reach the key recovery.
        store.loadFrom(in, store.type() == "JKS" ? nullptr : &password);
    } catch (const platform::Exception&) {
        return;
    }
    for (const auto& alias : store.aliases()) {
        (void)store.getCertificateChain(alias);
        try {
            (void)store.getKey(alias, &password);
        } catch (const platform::Exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        platform::keystore::Pkcs12KeyStore store;
        walk(store, bytes);
    } else {
        platform::keystore::JksKeyStore store;
        walk(store, bytes);
    }
    return 0;
}
