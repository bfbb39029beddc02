#pragma once
// `openssl ts` as the peer of time-stamp tests: a time-stamp authority over
// a TSA certificate of the PKI fixture (support/IcpPki.hpp, "tsa" mode), and
// the query, text and verify commands.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TestEnv.hpp"

namespace testenv {

using TsBytes = std::vector<std::uint8_t>;

struct OpensslTsaOptions {
    std::string certificate = "tsa";  // a name for icpTsa()
    // When set, the folder already holding the certificate NAME.pem and its
    // key NAME.key (icpTsa is not asked).
    std::filesystem::path folder{};
    std::string policy = "1.2.3.4.1";
    std::string otherPolicies;  // "1.2.3.4.2, 1.2.3.4.3"
    std::string digests = "sha1, sha256, sha384, sha512";
    std::string signerDigest = "sha256";
    std::string essCertIdAlg = "sha1";  // sha1: signing-certificate v1; another: v2
    bool selfSigned = false;            // a self-made authority (icpTsa's selfSigned)
    // What tokens carry when the query asks for certificates: the signer's
    // certificate, or also the issuing CA, or nothing (the query is answered
    // as if certReq were false).
    enum class Sends { Signer, Chain, Nothing };
    Sends sends = Sends::Signer;
};

// One authority; its configuration and serial file live in a folder of its own.
class OpensslTsa {
public:
    explicit OpensslTsa(OpensslTsaOptions options = {});

    // `openssl ts -reply -queryfile`: the reply DER (a rejection is a reply too).
    TsBytes reply(const TsBytes& query) const;
    // `openssl ts -reply -in <reply> -text`.
    std::string text(const TsBytes& reply) const;

    // The PKI folder (tsa certificate NAME.pem beside root.pem and issuing.pem).
    const std::filesystem::path& pki() const { return pki_; }
    std::filesystem::path certificate() const { return pki_ / (options_.certificate + ".pem"); }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    OpensslTsaOptions options_;
    std::filesystem::path pki_;
    TempDir dir_;
};

// `openssl ts -query -data <data> <options>` (e.g. "-sha256 -cert"): the query DER.
TsBytes opensslTsQuery(const std::string& data, const std::string& options);
// `openssl ts -query -in <query> -text`.
std::string opensslTsQueryText(const TsBytes& query);
// `openssl ts -verify <options>` over a reply (or, with "-token_in" in the
// options, a token) written to a file; the options name the rest
// ("-queryfile q.tsq -CAfile root.pem -untrusted issuing.pem"). The exit
// status and output.
CommandResult opensslTsVerify(const TsBytes& replyOrToken, const std::string& options);

// The fields of `openssl ts -reply -text` (empty when not printed).
struct TsReplyText {
    std::string status;  // "Granted.", "Rejected."
    std::string failureInfo;
    std::string policy;
    std::string hashAlgorithm;
    TsBytes hash;
    std::string serial;  // "0x01"
    std::string time;    // "Dec 27 00:50:00 2026 GMT"
    std::string nonce;   // "0x0194..."
};
TsReplyText parseTsReplyText(const std::string& text);
// A number as that text prints it ("0x01"), from the number's hex digits.
std::string tsPrintedNumber(std::string hexDigits);
// A time as that text prints a whole-second genTime ("Dec 27 00:50:00 2026
// GMT"); milliseconds are dropped.
std::string tsPrintedTime(std::chrono::sys_time<std::chrono::milliseconds> when);

TsBytes tsBytesOf(const std::string& text);
std::string tsTextOf(const TsBytes& bytes);

}  // namespace testenv
