/*
 * Keeps a byte buffer with one trailing NUL, or no bytes at all, and wipes memory it leaves.
 * Growth goes through reserve(), which copies into a larger buffer and wipes the old one, so the
 * vector never reallocates by itself.
 */
#include "platform/Secret.hpp"

#include <algorithm>

#include <openssl/crypto.h>

namespace platform {

Secret::Secret(std::string_view text)
    : Secret(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {}

Secret::Secret(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // Room for the NUL up front; otherwise push_back would reallocate and free an unwiped copy.
    buffer_.reserve(bytes.size() + 1);
    buffer_.assign(bytes.begin(), bytes.end());
    buffer_.push_back(0);
}

Secret::Secret(std::vector<std::uint8_t>&& bytes) {
    std::vector<std::uint8_t> taken = std::move(bytes);
    if (taken.empty()) {
        if (taken.capacity() != 0) OPENSSL_cleanse(taken.data(), taken.capacity());
        return;
    }
    if (taken.capacity() > taken.size()) {
        taken.push_back(0);  // fits: no new buffer
        buffer_ = std::move(taken);
        return;
    }
    // No spare byte for the NUL: copy into a larger buffer, then wipe the one taken over.
    buffer_.reserve(taken.size() + 1);
    buffer_.assign(taken.begin(), taken.end());
    buffer_.push_back(0);
    OPENSSL_cleanse(taken.data(), taken.capacity());
}

Secret Secret::zeros(std::size_t size) {
    Secret s;
    s.resize(size);
    return s;
}

void Secret::reserve(std::size_t capacity) {
    if (capacity + 1 <= buffer_.capacity()) return;
    std::vector<std::uint8_t> bigger;
    bigger.reserve(capacity + 1);
    bigger.assign(buffer_.begin(), buffer_.end());
    // Even an empty secret gets its NUL here; size() stays 0.
    if (bigger.empty()) bigger.push_back(0);
    wipe();
    buffer_ = std::move(bigger);
}

void Secret::push_back(std::uint8_t byte) { append(std::span(&byte, 1)); }

void Secret::append(std::span<const std::uint8_t> more) {
    if (more.empty()) return;
    const std::size_t old = size();
    // At least doubles: 5 bytes in a capacity of 6, plus one more, reserves 12 and the NUL.
    if (old + more.size() + 1 > buffer_.capacity()) reserve(std::max(old + more.size(), 2 * buffer_.capacity()));
    if (buffer_.empty()) buffer_.push_back(0);
    buffer_.pop_back();  // the NUL
    buffer_.insert(buffer_.end(), more.begin(), more.end());
    buffer_.push_back(0);
}

void Secret::resize(std::size_t size) {
    if (size == this->size()) return;
    if (size == 0) {
        wipe();
        return;
    }
    if (size < this->size()) {
        // From 5 bytes to 3, offsets 3 to 5 are zeroed and offset 3 stays as the new NUL.
        OPENSSL_cleanse(buffer_.data() + size, buffer_.size() - size);
        buffer_.resize(size + 1);
        return;
    }
    reserve(size);
    if (buffer_.empty()) buffer_.push_back(0);
    // The old NUL becomes the first added zero byte.
    buffer_.resize(size + 1, 0);
}

void Secret::wipe() noexcept {
    // Bytes past size() may be left from longer contents, hence the whole capacity.
    if (buffer_.capacity() != 0) OPENSSL_cleanse(buffer_.data(), buffer_.capacity());
    buffer_.clear();
}

}  // namespace platform
