#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/crypto.h>

namespace platform {

// A PIN or password held in memory only; wiped when it goes away. Never log it.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view value) : value_(value) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            value_ = std::move(other.value_);
            other.wipe();
        }
        return *this;
    }
    ~Secret() { wipe(); }

    std::string_view view() const noexcept { return value_; }
    // For C interfaces that take a terminated string.
    const char* c_str() const noexcept { return value_.c_str(); }
    bool empty() const noexcept { return value_.empty(); }
    std::size_t size() const noexcept { return value_.size(); }

    void wipe() noexcept {
        if (value_.capacity() != 0) OPENSSL_cleanse(value_.data(), value_.capacity());
        value_.clear();
    }

private:
    std::string value_;
};

// Key material held for a moment (decoded key text); wiped when it goes away.
struct WipedBytes {
    std::vector<std::uint8_t> bytes;

    explicit WipedBytes(std::vector<std::uint8_t> b) noexcept : bytes(std::move(b)) {}
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() {
        if (bytes.capacity() != 0) OPENSSL_cleanse(bytes.data(), bytes.capacity());
    }
};

}  // namespace platform
