#pragma once
// The program's one source of randomness: OpenSSL's generator (RAND_bytes),
// seeded from the system. Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BigInteger.hpp"

namespace platform::random {

// Fills the bytes; OpenSslError when the generator cannot serve.
void fill(std::span<std::uint8_t> out);
std::vector<std::uint8_t> bytes(std::size_t count);

// Mixes caller bytes (a seed text) into the generator's state. They add to
// the system's entropy and never replace it: no output follows from them.
void addSeed(std::span<const std::uint8_t> seed);

// Uniform in [0, bound), without modulo bias. A bound of 0 is an invalid argument.
std::uint64_t below(std::uint64_t bound);

// `length` characters drawn uniformly from `alphabet` (1 to 256 distinct bytes).
std::string text(std::size_t length, std::string_view alphabet);

// A version 4 UUID, 36 lower-case characters ("8-4-4-4-12").
std::string uuid();

// Uniform in [1, 2^bits): serial numbers and nonces, positive and never zero.
BigInteger positive(int bits);

}  // namespace platform::random
