#pragma once
// Readable names for parameterised cases, so test names stay the same from
// run to run and say what each case is:
//   INSTANTIATE_TEST_SUITE_P(Rules, PlainLines, ::testing::Values(...), testenv::caseName);
// names each case by its `name` member;
//   testenv::caseNameBy([](const UriCase& c) { return c.location; })
// names it by any text of the case. Text is reduced to letters, digits and
// '_'. Give the case type a PrintTo too, so failure messages show it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testenv {

inline std::string identifier(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else if (out.empty() || out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

template <class F>
auto caseNameBy(F text) {
    return [text](const auto& info) { return identifier(text(info.param)); };
}

inline constexpr auto caseName = [](const auto& info) { return identifier(info.param.name); };

}  // namespace testenv
