/*
 * Turns OpenSSL's generator into bytes, bounded integers, text, UUIDs and positive big integers.
 * All of them draw through fill(), which raises when the generator fails, so no result is built
 * from unfilled bytes. Where a plain remainder would favour some results, or zero is not allowed,
 * the draw is thrown away and repeated.
 */
#include "platform/Random.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/Narrow.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/codec/Hex.hpp"

namespace platform::random {

void fill(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // RAND_bytes takes its length as an int, so a longer span is filled in slices of at most
        // INT_MAX bytes.
        const std::size_t n = std::min<std::size_t>(out.size(), INT_MAX);
        ossl::check(RAND_bytes(out.data(), narrow<int>(n, "random bytes")), "RAND_bytes");
        out = out.subspan(n);
    }
}

void addSeed(std::span<const std::uint8_t> seed) {
    // No entropy is claimed for it: the generator stays seeded by the system.
    while (!seed.empty()) {
        const std::size_t n = std::min<std::size_t>(seed.size(), INT_MAX);
        RAND_add(seed.data(), narrow<int>(n, "seed"), 0.0);
        seed = seed.subspan(n);
    }
}

std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    fill(out);
    return out;
}

std::uint64_t below(std::uint64_t bound) {
    if (bound == 0) throw std::invalid_argument("bound must be positive");
    // Draws at or above the largest multiple of bound would favour small results.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // With bound 10 the largest 64-bit value ends in 5, so limit ends in 610 and the six draws
    // from there up are repeated.
    for (;;) {
        std::uint64_t v = 0;
        fill(std::span(reinterpret_cast<std::uint8_t*>(&v), sizeof v));
        if (v < limit) return v % bound;
    }
}

std::string text(std::size_t length, std::string_view alphabet) {
    if (alphabet.empty() || alphabet.size() > 256) throw std::invalid_argument("alphabet needs 1 to 256 characters");
    const unsigned n = static_cast<unsigned>(alphabet.size());
    // With 62 characters, 256 % 62 is 8, so limit is 248 (4 * 62) and bytes 248 to 255 are
    // skipped.
    const unsigned limit = 256 - 256 % n;  // bytes below it map evenly
    std::string out;
    out.reserve(length);
    // At least 16 bytes leave room for skipped ones in short texts; at most 4096 bound the memory,
    // and the loop refills the pool as needed.
    std::vector<std::uint8_t> pool(std::min<std::size_t>(std::max<std::size_t>(length, 16), 4096));
    while (out.size() < length) {
        fill(pool);
        for (std::uint8_t b : pool) {
            if (b >= limit) continue;
            out.push_back(alphabet[b % n]);
            if (out.size() == length) break;
        }
    }
    return out;
}

std::string uuid() {
    std::uint8_t b[16];
    fill(b);
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < sizeof b; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        hex::appendByte(out, b[i]);
    }
    return out;
}

BigInteger positive(int bits) {
    if (bits < 1) throw std::invalid_argument("a positive number needs at least one bit");
    const std::size_t count = (static_cast<std::size_t>(bits) + 7) / 8;
    // A leading zero byte keeps the two's-complement reading positive.
    std::vector<std::uint8_t> magnitude(count + 1);
    // For 12 bits count is 2 and spare is 4, so the top byte is masked with 0x0F.
    const unsigned spare = static_cast<unsigned>(count * 8 - static_cast<std::size_t>(bits));
    for (;;) {
        fill(std::span(magnitude).subspan(1));
        magnitude[1] &= static_cast<std::uint8_t>(0xFF >> spare);
        // Zero is drawn again; with one bit the result is therefore always 1.
        if (std::any_of(magnitude.begin() + 1, magnitude.end(), [](std::uint8_t b) { return b != 0; })) break;
    }
    return BigInteger::fromTwosComplement(magnitude);
}

}  // namespace platform::random
