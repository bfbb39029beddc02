/*
 * Checks that RequestReader::read reduces a request to its known top-level keys, reports bad JSON
 * in the parser's own words and limits how deep a text may nest.
 */
#include "digitalsignatures/extension/RequestReader.hpp"

#include <gtest/gtest.h>

#include "platform/Exception.hpp"

using digitalsignatures::extension::RequestReader;
using nlohmann::json;

TEST(RequestReader, KeepsTheKnownKeysWithTheirTypesAndNothingElse) {
    // `kept` is the whole expected result, so an extra key fails a row as surely as a missing one.
    // A nested value under a known key shrinks to an empty object or array: its kind survives for
    // later type checks, its content doesn't.
    struct Case {
        std::string text;
        json kept;
    };
    const Case cases[] = {
        {R"({"operation":"sign","serial":"1A","pad":"x","contentBase64":"QQ=="})",
         {{"operation", "sign"}, {"serial", "1A"}, {"contentBase64", "QQ=="}}},
        // What is not a string stays not a string; nested content is not kept.
        {R"({"onlyEncrypt":true,"useHardware":null,"cryptAlg":5,"cpf":{"a":[1,2]},"serial":[["deep"]]})",
         {{"onlyEncrypt", true}, {"useHardware", nullptr}, {"cryptAlg", 5}, {"cpf", json::object()},
          {"serial", json::array()}}},
        // A key nested below the top level is not the request's.
        {R"({"x":{"operation":"version"},"id_operation":""})", {{"id_operation", ""}}},
        // The last of two equal keys counts, as for any JSON object.
        {R"({"operation":"version","operation":"sign"})", {{"operation", "sign"}}},
        // Not an object: the dispatcher tells.
        {R"(["operation","version"])", json::array()},
        {R"("version")", "version"},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestReader::read(c.text), c.kept) << c.text;
}

TEST(RequestReader, NoJsonFailsAsTheJsonParserReportsIt) {
    // The number 1e999999 is too large for a double, so the text must fail although its key "a"
    // would not have been kept.
    for (const char* text : {"not json", R"({"operation":"version"} trailing)", R"({"a":1e999999})", ""}) {
        // The expected message is taken from the parser at run time, so the test doesn't depend on
        // the library's wording.
        std::string expected;
        try {
            const json parsed = json::parse(text);
            ADD_FAILURE() << parsed.dump();
        } catch (const json::exception& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << text;
        try {
            RequestReader::read(text);
            ADD_FAILURE() << text;
        } catch (const json::exception& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST(RequestReader, NestingIsBounded) {
    // nested(2) gives "[[]]".
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(RequestReader::read(nested(RequestReader::MAX_DEPTH)), json::array());
    try {
        // The array alone is at the limit and passes above; the object around it adds one level,
        // making 65. It sits under an unknown key, so depth counts even in content that is
        // dropped.
        RequestReader::read(R"({"operation":"version","x":)" + nested(RequestReader::MAX_DEPTH) + "}");
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "JSON nested deeper than 64 levels");
    }
}
