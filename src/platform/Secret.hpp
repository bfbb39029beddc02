#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// A PIN, password or key material, held in memory only. Move-only. Every
// buffer it holds is wiped over its whole capacity before it is freed, and
// it grows only through its own calls, which wipe the buffer they leave
// behind: no copy of the secret is ever freed unwiped. Never log it.
class Secret {
public:
    Secret() noexcept = default;
    explicit Secret(std::string_view text);
    explicit Secret(std::span<const std::uint8_t> bytes);
    // Takes the buffer over (the caller's vector is left empty).
    explicit Secret(std::vector<std::uint8_t>&& bytes);
    // `size` zero bytes, to be filled through data().
    static Secret zeros(std::size_t size);

    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept = default;  // a moved-from vector holds no buffer
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            buffer_ = std::move(other.buffer_);
        }
        return *this;
    }
    ~Secret() { wipe(); }

    // The bytes as text (a password's UTF-8).
    std::string_view view() const noexcept {
        return {reinterpret_cast<const char*>(buffer_.data()), size()};
    }
    std::span<const std::uint8_t> bytes() const noexcept { return {buffer_.data(), size()}; }
    std::uint8_t* data() noexcept { return buffer_.data(); }
    // For C interfaces that take a terminated string.
    const char* c_str() const noexcept {
        return buffer_.empty() ? "" : reinterpret_cast<const char*>(buffer_.data());
    }
    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept { return buffer_.empty() ? 0 : buffer_.size() - 1; }

    void reserve(std::size_t capacity);
    void push_back(std::uint8_t byte);
    void append(std::span<const std::uint8_t> more);
    // Shorter: the cut bytes wiped; longer: zero bytes added.
    void resize(std::size_t size);
    void wipe() noexcept;

private:
    // The bytes followed by a NUL; empty while there are none.
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform
