/*
 * Round-trips text through one encryptor, then gives it damaged values and hands the intact one to
 * a second encryptor.
 */
#include "platform/TextEncryptor.hpp"

#include <gtest/gtest.h>

namespace {
const std::string kPassPhrase = "Fr4se!de#Teste";
}

TEST(TextEncryptor, AlteredOrMalformedValuesFail) {
    platform::TextEncryptor e(1000);
    e.setPassword(kPassPhrase);
    const std::string value = e.encrypt("senha");
    EXPECT_EQ(e.decrypt(value), "senha");
    EXPECT_EQ(e.decrypt(e.encrypt("")), "");
    std::string altered = value;
    // Picks whichever of A and B is not already there; a fixed letter could leave the value
    // unchanged.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {altered, std::string("v2:"), std::string("v2:AAAA"), std::string(""),
                                  std::string("AAAAAAAAAAA="), value.substr(0, value.size() - 4)})
        EXPECT_THROW(e.decrypt(bad), platform::DecryptionError) << bad;
    // The count travels in the value: a reader at another default still reads it.
    platform::TextEncryptor reader;
    reader.setPassword(kPassPhrase);
    EXPECT_EQ(reader.decrypt(value), "senha");
    // No password was set on this temporary.
    EXPECT_THROW(platform::TextEncryptor().encrypt("x"), std::logic_error);
}
