/*
 * These tests pin the ordering of the shared comparator as it behaves under the pt_BR locale. The
 * instance keeps the locale of its first use, so the tests reach it through
 * portugueseComparator(), which makes that first call with the locale set.
 */
#include "digitalsignatures/util/StringComparator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/IntlGuard.hpp"

namespace {

using digitalsignatures::util::StringComparator;

// The shared comparator takes the default locale of its first use.
const StringComparator& portugueseComparator() {
    // A function-local static runs its initialiser once, even with several threads, and the guard
    // is alive while getInstance() is called.
    static const StringComparator& comparator = [] () -> const StringComparator& {
        testenv::LocaleGuard locale("pt_BR");
        return StringComparator::getInstance();
    }();
    return comparator;
}

TEST(StringComparator, OneSharedInstance) {
    EXPECT_EQ(&portugueseComparator(), &StringComparator::getInstance());
    EXPECT_EQ(&StringComparator::getInstance(), &StringComparator::getInstance());
}

TEST(StringComparator, LettersThenAccentsThenCase) {
    const auto& c = portugueseComparator();
    EXPECT_LT(c.compare("a", "B"), 0);  // by code 'a' > 'B'
    EXPECT_LT(c.compare("a", "A"), 0);
    EXPECT_LT(c.compare("e", "\xC3\xA9"), 0);           // e < é
    EXPECT_LT(c.compare("\xC3\xA9", "f"), 0);           // é < f
    EXPECT_LT(c.compare("cora\xC3\xA7\xC3\xA3o", "corar"), 0);  // coração < corar
    EXPECT_EQ(c.compare("Jo\xC3\xA3o", "Jo\xC3\xA3o"), 0);
    // Plain byte order would give Ana, Zeca, alberto, beatriz, Álvaro. Here base letters decide
    // first, so Álvaro falls between alberto and Ana because b < v and l < n.
    std::vector<std::string> names{"Zeca", "\xC3\x81lvaro", "beatriz", "Ana", "alberto"};
    std::sort(names.begin(), names.end(), c);
    EXPECT_EQ(names, (std::vector<std::string>{"alberto", "\xC3\x81lvaro", "Ana", "beatriz", "Zeca"}));
}

TEST(StringComparator, ComparesFromManyThreads) {
    const auto& c = portugueseComparator();
    std::vector<std::thread> threads;
    // Workers share this counter by reference, hence the atomic; the joins must finish before it
    // is read or goes out of scope.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (c.compare("a", "B") >= 0 || c.compare("\xC3\xA1rvore", "arvore") <= 0) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
