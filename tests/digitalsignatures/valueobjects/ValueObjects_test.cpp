#include <gtest/gtest.h>

#include <memory>

#include "digitalsignatures/valueobjects/CertificateVerifyTransactionVO.hpp"
#include "digitalsignatures/valueobjects/TimestampTransactionVO.hpp"
#include "digitalsignatures/valueobjects/TransactionResponseVO.hpp"

using namespace digitalsignatures::valueobjects;

TEST(ValueObjects, FieldsStartAbsentAndKeepWhatIsSet) {
    const TimestampTransactionVO fresh;
    for (const auto* field : {&fresh.getUserName(), &fresh.getPasswordEncoded(), &fresh.getTxName(), &fresh.getEnv(),
                              &fresh.getSerialToTimestamp(), &fresh.getBytesEncoded(), &fresh.getIdCmsOperation()})
        EXPECT_EQ(*field, std::nullopt);

    CertificateVerifyTransactionVO verify;
    verify.setUserName("usuario");
    verify.setBytesEncoded("");
    const TransactionVO& base = verify;
    EXPECT_EQ(base.getUserName(), "usuario");
    EXPECT_EQ(verify.getBytesEncoded(), "");
    verify.setUserName(std::nullopt);
    EXPECT_EQ(base.getUserName(), std::nullopt);
    // Held through the base, a request is deleted whole (ASan checks the size).
    std::unique_ptr<TransactionVO> owned = std::make_unique<TimestampTransactionVO>();
    owned.reset();

    TransactionResponseVO response;
    response.setResultCode("00");
    response.setResultMessage("ok");
    EXPECT_EQ(response.getResultCode(), "00");
    EXPECT_EQ(response.getResultBytesEncoded(), std::nullopt);
}
