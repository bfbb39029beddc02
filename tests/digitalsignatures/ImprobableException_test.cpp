/*
 * Fixes what ImprobableException demands at construction: a message with content and a cause that
 * is not null. ExecutionException, by contrast, takes a null cause without complaint. Given only a
 * cause, ImprobableException uses the cause's text as its own message.
 */
#include "digitalsignatures/ImprobableException.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"

using digitalsignatures::DelegateException;
using digitalsignatures::ImprobableException;
using digitalsignatures::util::AssertionFailedException;

namespace {

// Returns the text of the assertion that make throws, or an empty string if it throws nothing.
// Other exception types pass through and fail the test.
template <class F>
std::string assertionOf(F&& make) {
    try {
        make();
    } catch (const AssertionFailedException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ImprobableException, ChecksItsArguments) {
    const auto cause = std::make_exception_ptr(std::runtime_error("inner"));
    EXPECT_EQ(assertionOf([] { ImprobableException(" "); }), "Objeto sem Conteudo");
    EXPECT_EQ(assertionOf([] { ImprobableException(std::nullopt); }), "Objeto sem Conteudo");
    EXPECT_EQ(assertionOf([] { ImprobableException("m", std::exception_ptr()); }), "error.notNull");
    // The message is checked first.
    EXPECT_EQ(assertionOf([] { ImprobableException("", std::exception_ptr()); }), "Objeto sem Conteudo");
    EXPECT_EQ(assertionOf([] { ImprobableException(std::exception_ptr()); }), "error.notNull");

    ImprobableException both("cannot happen", cause);
    EXPECT_STREQ(both.what(), "cannot happen");
    // Equal exception_ptr values refer to the same exception object, so the cause is kept and not
    // rebuilt.
    EXPECT_EQ(both.cause(), cause);
    ImprobableException fromCause(cause);
    EXPECT_STREQ(fromCause.what(), "inner");
    static_assert(std::is_base_of_v<DelegateException, ImprobableException>);
}

TEST(ImprobableException, SiblingsCheckNothing) {
    digitalsignatures::ExecutionException fromNothing{std::exception_ptr()};
    EXPECT_FALSE(fromNothing.cause());
    const auto cause = std::make_exception_ptr(std::runtime_error("io"));
    digitalsignatures::ExecutionException wrapped(cause);
    EXPECT_EQ(wrapped.cause(), cause);
}
