/*
 * Checks how exceptions carry a message and a cause, and which base types catch them. A cause
 * travels as a std::exception_ptr, and an absent message stays distinct from a text: hasMessage is
 * false, while messageOf gives "null" for it.
 */
#include "platform/Exception.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/cert/CertificateException.hpp"

using digitalsignatures::ExecutionException;
using digitalsignatures::SecurityException;
using digitalsignatures::cert::CertificateException;

TEST(Exception, CauseOnlyTakesTheCauseText) {
    auto cause = std::make_exception_ptr(std::runtime_error("disk gone"));
    CertificateException e(cause);
    EXPECT_STREQ(e.what(), "disk gone");
    // Equal pointers mean that the very same exception object is kept, not a copy of it.
    EXPECT_EQ(e.cause(), cause);
}

TEST(Exception, KindsAreCaughtByTheirRoot) {
    try {
        throw CertificateException("bad");
    } catch (const SecurityException& e) {
        EXPECT_STREQ(e.what(), "bad");
        EXPECT_FALSE(e.cause());
    }
    EXPECT_THROW(throw ExecutionException("x"), digitalsignatures::DelegateException);
}

TEST(Exception, MessageOfAbsentIsNull) {
    EXPECT_EQ(platform::messageOf(std::exception_ptr{}), "null");
    EXPECT_EQ(platform::messageOf(std::make_exception_ptr(std::runtime_error("m"))), "m");
}

TEST(Exception, CauseWithoutMessageLeavesNoMessage) {
    platform::Exception fromNothing{std::exception_ptr{}};
    EXPECT_FALSE(fromNothing.hasMessage());
    EXPECT_EQ(platform::messageOf(fromNothing), "null");

    // The cause exists here but has no message itself. That absence passes on to outer, which must
    // not take "null" as its text.
    platform::Exception outer{std::make_exception_ptr(fromNothing)};
    EXPECT_FALSE(outer.hasMessage());
    EXPECT_EQ(platform::messageOf(outer), "null");

    platform::Exception withText{std::make_exception_ptr(std::runtime_error("m"))};
    EXPECT_TRUE(withText.hasMessage());
}
