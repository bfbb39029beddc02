#include "platform/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>

// The ASCII skip reads whole words: a byte that stops it is found at every
// place in and around the words, in texts of every length up to three runs.
TEST(Utf8, ValidPrefixStopsAtTheFirstIllFormedByteWherever) {
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_EQ(platform::utf8::validPrefix(ascii), length);
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = ascii;
            text[at] = '\xFF';
            EXPECT_EQ(platform::utf8::validPrefix(text), at) << length << " " << at;
            // A well-formed sequence there is passed over; a cut one is not.
            std::string accented = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at);
            EXPECT_EQ(platform::utf8::validPrefix(accented), accented.size()) << length << " " << at;
            EXPECT_EQ(platform::utf8::validPrefix(ascii.substr(0, at) + "\xE2\x9C"), at) << length << " " << at;
        }
    }
    EXPECT_EQ(platform::utf8::validPrefix(std::string("ab\0cd", 5)), 5u);  // NUL is ASCII
}
