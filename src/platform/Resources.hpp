#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The files compiled into the program, named by their path below resources/
// ("digitalsignatures/cas/keystore/AllCAs.pem"). A leading "/" is accepted.
class Resources {
public:
    Resources() = delete;

    static std::optional<std::span<const std::uint8_t>> find(std::string_view name);
    static std::optional<std::vector<std::uint8_t>> bytes(std::string_view name);
    static std::optional<std::string> text(std::string_view name);
    // Names below a folder prefix, in name order.
    static std::vector<std::string> list(std::string_view prefix);
};

}  // namespace platform
