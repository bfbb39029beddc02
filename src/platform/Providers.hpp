#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A token provider: a name and the configuration text of its token store
// (Pkcs11Config).
struct Pkcs11Provider {
    std::string name;
    std::string configuration;
};

// The process's list of named security providers, as far as this platform
// has them: the token providers that "PKCS11" key stores are opened from.
// Safe to use from several threads.
class Providers {
public:
    // A token provider made from a configuration is registered under this
    // prefix and the configuration's name.
    static constexpr std::string_view PKCS11_PREFIX = "PKCS11-";

    Providers() = delete;

    // Adds at the end; no effect (false) when one of that name is there.
    static bool add(Pkcs11Provider provider);
    static std::optional<Pkcs11Provider> find(std::string_view name);
    static void remove(std::string_view name);
    // The first token provider in the list.
    static std::optional<Pkcs11Provider> firstPkcs11();
};

}  // namespace platform
