#pragma once
// RFC 3161 requests and replies: the request as the client writes it, both
// read back from outside bytes, and the checks RFC 3161 asks of a client
// before it takes the token of a reply.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <openssl/ts.h>

#include "platform/tsp/TimeStampToken.hpp"

namespace platform::tsp {

using TsReqPtr = std::unique_ptr<TS_REQ, CDeleter<TS_REQ_free>>;

namespace oid {
inline constexpr std::string_view Sha256 = "2.16.840.1.101.3.4.2.1";
}

// A TimeStampReq. Owns its bytes.
class TimeStampRequest {
public:
    // version 1, the imprint with NULL hash parameters, reqPolicy when
    // `policy` is given (throws der::DerError for text that is no OID),
    // the nonce, certReq TRUE when asked, no extensions.
    static TimeStampRequest make(const MessageImprint& imprint, const std::optional<std::string>& policy,
                                 const std::optional<BigInteger>& nonce, bool certReq);
    // Throws TspError when the bytes are not exactly one TimeStampReq.
    static TimeStampRequest read(std::span<const std::uint8_t> encoded);

    const std::vector<std::uint8_t>& encoded() const { return encoded_; }
    const MessageImprint& imprint() const { return imprint_; }
    const std::optional<std::string>& policy() const { return policy_; }
    std::optional<BigInteger> nonce() const;
    bool certReq() const;
    bool hasExtensions() const;

    TS_REQ* native() const { return req_.get(); }

private:
    std::vector<std::uint8_t> encoded_;
    std::shared_ptr<TS_REQ> req_;
    MessageImprint imprint_;
    std::optional<std::string> policy_;
};

// PKIStatus values.
enum class PkiStatus : int { Granted = 0, GrantedWithMods = 1, Rejection = 2, Waiting = 3, RevocationWarning = 4, RevocationNotification = 5 };

// A TimeStampResp. Owns its bytes; its token, when present, is read as a
// token.
class TimeStampResponse {
public:
    // Throws TspError when the bytes are not exactly one TimeStampResp or its
    // token is no time-stamp token.
    static TimeStampResponse read(std::span<const std::uint8_t> encoded);

    const std::vector<std::uint8_t>& encoded() const { return encoded_; }
    int status() const { return status_; }
    const std::vector<std::string>& statusText() const { return statusText_; }
    // The failInfo bits as a number: the first (at most four) bytes of the
    // bit string, the first in the lowest eight bits (badAlg is 128,
    // unacceptedPolicy 256). Absent without failInfo.
    std::optional<std::uint32_t> failInfo() const { return failInfo_; }
    const std::optional<TimeStampToken>& token() const { return token_; }

private:
    std::vector<std::uint8_t> encoded_;
    int status_ = 0;
    std::vector<std::string> statusText_;
    std::optional<std::uint32_t> failInfo_;
    std::optional<TimeStampToken> token_;
};

// The reply against its request, as RFC 3161 asks of a client. With a token:
// the nonce, a granted status, the imprint (algorithm and digest), a
// signing-certificate attribute, the policy when the request named one, and
// the token's signature with the certificate that attribute names, which the
// token must carry unaltered (verifyToken without trust anchors; a request
// that does not ask for the certificate gets no token through). Without a
// token, a granted status fails; a rejection without token passes. Throws
// TspError. Only an issuer checking the reply it has just signed with its own
// key leaves out the signature (Skip).
enum class SignatureCheck { Verify, Skip };
void checkResponse(const TimeStampRequest& request, const TimeStampResponse& response,
                   SignatureCheck signature = SignatureCheck::Verify);

}  // namespace platform::tsp
