// Outside bytes of the older signers' readers: an attribute set (read, then
// given back as an added attribute) and a Firefox profile list. Either a
// result or a platform failure; nothing else may happen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "digitalsignatures/applet/ClientKeyStoreUtils.hpp"
#include "digitalsignatures/applet/PKCS9AttributesCustom.hpp"
#include "platform/Der.hpp"
#include "platform/Exception.hpp"
#include "platform/Log.hpp"

// Runs once before the first input and discards log output, which would otherwise be written for
// every rejected input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        digitalsignatures::applet::PKCS9AttributesCustom set(bytes, true);
        std::vector<std::uint8_t> out;
        set.encode(0xA0, out);
        for (const auto& a : set.getAttributes()) set.addDerValue(a.encoded);
    } catch (const platform::Exception&) {
    }
    try {
        // Starts from an empty set, so the raw input reaches addDerValue without first passing the
        // set parser. It has its own try block, so a refusal above does not skip it.
        digitalsignatures::applet::PKCS9AttributesCustom set(std::vector<platform::Pkcs9Attribute>{});
        set.addDerValue(bytes);
        (void)set.getDerEncoding();
    } catch (const platform::Exception&) {
    }
    // The process id keeps fuzzers running in parallel from overwriting each other's file.
    static const std::string ini = "/tmp/applet-fuzz-" + std::to_string(::getpid()) + "/profiles.ini";
    // The folder is created once per process. The path string is complete before the exit handler
    // is registered, so the handler runs before the string is destroyed. It uses the error-code
    // overload so that a failed removal throws nothing during exit.
    static const bool made = [] {
        std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(ini).parent_path(), ignored);
        });
        return true;
    }();
    (void)made;
    {
        // Truncation keeps the tail of a longer earlier input out of this one, and the enclosing
        // block closes the stream so that the bytes are on disk before they are read.
        std::ofstream f(ini, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        (void)digitalsignatures::applet::ClientKeyStoreUtils::getFireFoxUserProfileDirectory(ini);
    } catch (const platform::Exception&) {
    }
    return 0;
}
