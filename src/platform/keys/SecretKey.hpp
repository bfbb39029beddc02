#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A symmetric key: the algorithm's name as given ("AES", "DESede", ...) and
// the raw key bytes, which are wiped when the key goes away. Never log it.
class SecretKey {
public:
    // The bytes are copied; neither argument is checked against the other.
    SecretKey(std::string algorithm, std::span<const std::uint8_t> bytes);
    SecretKey(const SecretKey& other);
    SecretKey& operator=(const SecretKey& other);
    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    ~SecretKey();

    const std::string& algorithm() const noexcept { return algorithm_; }
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
    // A copy of the key bytes: secret material, wipe it after use.
    std::vector<std::uint8_t> getEncoded() const { return bytes_; }

    // Equal when the algorithm names match ignoring ASCII case and the bytes
    // are the same (compared in constant time).
    friend bool operator==(const SecretKey& a, const SecretKey& b) noexcept;

private:
    void wipe() noexcept;

    std::string algorithm_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
