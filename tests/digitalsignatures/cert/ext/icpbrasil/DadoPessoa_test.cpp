/*
 * Checks reading and writing of a person record kept as text with fixed positions: 8 characters of
 * birth date, 11 of CPF, 11 of PIS, 15 of RG, and the issuer in whatever follows. Dates are read
 * as local midnight, so tests that compare instants with fixed days first set the zone with
 * ZoneGuard. The last test starts this program again as a child process to see the zone come from
 * the environment.
 */
#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"

#include <gtest/gtest.h>

#include "support/IntlGuard.hpp"
#include <unicode/timezone.h>

#include <memory>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "platform/ParseError.hpp"
#include "support/TestEnv.hpp"

#include <cstdlib>
#include <filesystem>

using namespace std::chrono;
using digitalsignatures::cert::CertificateException;
using digitalsignatures::cert::ext::icpbrasil::DadoPessoa;
using platform::DateValue;

namespace {

using testenv::ZoneGuard;

// Local midnight in America/Sao_Paulo (-03:00 outside summer time).
DateValue saoPaulo(int y, unsigned m, unsigned d, int offsetHours = 3) {
    // Local midnight at -03:00 is 03:00 UTC, so the offset is added. Summer time needs 2 instead
    // of 3.
    return time_point_cast<milliseconds>(sys_days(year(y) / month(m) / day(d)) + hours(offsetHours));
}

using Text = std::optional<std::string>;

}  // namespace

TEST(DadoPessoa, ReadsTheFixedPositions) {
    ZoneGuard zone("America/Sao_Paulo");
    struct Case {
        const char* name;
        std::string text;
        std::optional<DateValue> date;
        Text cpf, pis, rg, emissor;
    };
    // The literals are split at the field borders, at offsets 8, 19, 30 and 45. PIS and RG lose
    // their leading zeros and the issuer its outer blanks, while the CPF is kept as it stands,
    // even with punctuation.
    const Case cases[] = {
        {"all fields", "15031980" "12345678909" "00012345678" "000000012345678" " SSP/SP ",
         saoPaulo(1980, 3, 15), "12345678909", "12345678", "12345678", "SSP/SP"},
        {"exactly 45, empty issuer", "15031980" "12345678909" "12345678901" "123456789012345",
         saoPaulo(1980, 3, 15), "12345678909", "12345678901", "123456789012345", ""},
        {"zero date, zero PIS", "00000000" "12345678909" "00000000000" "000000000000001" "X",
         std::nullopt, "12345678909", "", "1", "X"},
        {"blank date, blank PIS and RG", "        " "12345678909" "           " "               " "X",
         std::nullopt, "12345678909", std::nullopt, std::nullopt, "X"},
        {"zeros and blanks in the date", "00 00 00" "12345678909" "00 1      1" "0 0000000000 00" "X",
         std::nullopt, "12345678909", " 1      1", " 0000000000 00", "X"},
        {"CPF kept with blanks and punctuation", "15031980" "123.456.78-" "00000000001" "000000000000002" "",
         saoPaulo(1980, 3, 15), "123.456.78-", "1", "2", ""},
        {"lenient date carries over", "31022000" "00000000000" "00000000001" "000000000000002" "Y",
         saoPaulo(2000, 3, 2), "00000000000", "1", "2", "Y"},
        {"month 13", "01132001" "00000000000" "00000000001" "000000000000002" "Y",
         saoPaulo(2002, 1, 1, 2), "00000000000", "1", "2", "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = DadoPessoa::fromOtherNameString(c.text);
        ASSERT_TRUE(record);
        // A date of zeros and blanks is absent. A day or month out of range carries over: 31
        // February 2000 lies two days past the 29th and gives 2 March, and month 13 of 2001 gives
        // January 2002, when summer time puts midnight at 02:00 UTC.
        EXPECT_EQ(record->getDataNascimento(), c.date);
        EXPECT_EQ(record->getCpf(), c.cpf);
        // All zeros give empty text, but all blanks give an absent value. Zeros are cut only up to
        // the first other character, so "00 1      1" keeps its blank in front.
        EXPECT_EQ(record->getPis(), c.pis);
        EXPECT_EQ(record->getRg(), c.rg);
        EXPECT_EQ(record->getEmissorRG(), c.emissor);
    }
}

TEST(DadoPessoa, BlankIsAbsentAndShortOrUnreadableTextFails) {
    EXPECT_FALSE(DadoPessoa::fromOtherNameString(std::nullopt));
    EXPECT_FALSE(DadoPessoa::fromOtherNameString(""));
    // Blank text is recognised before the length is checked, otherwise these five characters would
    // fail as too short.
    EXPECT_FALSE(DadoPessoa::fromOtherNameString(" \t\n  "));
    // One character short of the 45 that the fixed fields need (8 + 11 + 11 + 15).
    EXPECT_THROW(DadoPessoa::fromOtherNameString(std::string(44, '1')), CertificateException);
    EXPECT_THROW(DadoPessoa::fromOtherNameString("1503"), CertificateException);
    try {
        // The text has its full 45 characters, so only the date can fail.
        DadoPessoa::fromOtherNameString("ab031980" "12345678909" "00012345678" "000000012345678");
        ADD_FAILURE() << "no failure";
    } catch (const CertificateException& e) {
        ASSERT_TRUE(e.cause());
        // The parse error travels as the cause, and rethrowing it is how its type can be checked.
        EXPECT_THROW(std::rethrow_exception(e.cause()), platform::ParseError);
        EXPECT_STREQ(e.what(), "Unparseable date: \"ab031980\"");
    }
}

TEST(DadoPessoa, WritesPaddedAndCutFields) {
    ZoneGuard zone("America/Sao_Paulo");
    // Writing restores the zeros that reading cuts: three in front of the PIS and seven in front
    // of the RG.
    DadoPessoa full(saoPaulo(1980, 3, 15), "12345678909", "12345678", "12345678", "SSP/SP");
    EXPECT_EQ(full.toString(), "15031980" "12345678909" "00012345678" "000000012345678" "SSP/SP");
    // Values that are too long lose their end, so the fields after them keep their positions: 12
    // digits become 11, and 16 become 15.
    DadoPessoa longer(saoPaulo(1980, 3, 15), "123456789012", "123456789012", "1234567890123456", "");
    EXPECT_EQ(DadoPessoa::toOtherNameString(longer), "15031980" "12345678901" "12345678901" "123456789012345");
    DadoPessoa empty;
    const std::string text = empty.toString();
    ASSERT_EQ(text.size(), 45u);
    EXPECT_EQ(text.substr(8), std::string(37, '0'));  // absent CPF, PIS and RG are zeros
    // An absent birth date is written as the current day and not as zeros, so it does not come
    // back as absent when the text is read.
    EXPECT_EQ(text.substr(0, 8), platform::formatDate("ddMMyyyy", time_point_cast<milliseconds>(system_clock::now())));
    EXPECT_FALSE(DadoPessoa::toOtherNameString(std::optional<DadoPessoa>{}));
}

TEST(DadoPessoa, RoundTripKeepsTheCalendarDayInSaoPaulo) {
    ZoneGuard zone("America/Sao_Paulo");
    // 25 Oct 1987 began with a summer-time jump at midnight there.
    for (const char* day : {"15031980", "25101987", "29022024"}) {
        SCOPED_TRACE(day);
        const auto read = DadoPessoa::fromOtherNameString(std::string(day) + "12345678909" "00012345678" "000000087654321" "SSP/SP");
        ASSERT_TRUE(read && read->getDataNascimento());
        DadoPessoa record(read->getDataNascimento(), "12345678909", "12345678", "87654321", "SSP/SP");
        const auto back = DadoPessoa::fromOtherNameString(record.toString());
        ASSERT_TRUE(back);
        // On 25101987 there was no local midnight. The instant chosen for it must still lie on the
        // 25th, or a neighbouring day would be written.
        EXPECT_EQ(record.toString().substr(0, 8), day);
        EXPECT_EQ(back->getDataNascimento(), read->getDataNascimento());
        EXPECT_EQ(back->getCpf(), record.getCpf());
        EXPECT_EQ(back->getPis(), record.getPis());
        EXPECT_EQ(back->getRg(), record.getRg());
        EXPECT_EQ(back->getEmissorRG(), record.getEmissorRG());
    }
}

// The local zone comes from the process environment: a child started with
// TZ=America/Sao_Paulo reads the birth date as midnight at -03:00.
TEST(DadoPessoa, LocalZoneFollowsTheEnvironment) {
    // The variable marks the child. Without this branch the child would go on to start a child of
    // its own, and so on.
    const char* child = std::getenv("TALVOR_TZ_CHILD");
    if (child != nullptr) {
        // No ZoneGuard here: the zone has to come from TZ alone.
        const auto record = DadoPessoa::fromOtherNameString("15031980" "12345678909" "00012345678" "000000012345678");
        ASSERT_TRUE(record && record->getDataNascimento());
        EXPECT_EQ(*record->getDataNascimento(), saoPaulo(1980, 3, 15));
        EXPECT_EQ(record->toString().substr(0, 8), "15031980");
        return;
    }
    // On Linux this link leads to the running test program, whatever directory it was started
    // from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter limits the child to this test, and the quotes keep a path with blanks in one
    // piece.
    const auto r = testenv::run("TZ=America/Sao_Paulo TALVOR_TZ_CHILD=1 '" + self +
                                "' --gtest_filter=DadoPessoa.LocalZoneFollowsTheEnvironment");
    EXPECT_EQ(r.status, 0) << r.output;
    // GoogleTest also ends with status 0 when a filter matches nothing, for instance after a
    // renaming, so the output must show that one test passed.
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
}
