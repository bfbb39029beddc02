/*
 * Builds and parses time-stamp requests, parses replies, and checks a reply against the request it
 * answers. Requests are decoded by OpenSSL into a TS_REQ that the accessors keep consulting, while
 * a reply's outer structure is walked element by element and its token handed to TimeStampToken.
 * Parsing a reply says nothing about whether it fits the request; checkResponse does that, and
 * needs both objects already parsed. Malformed input and mismatches are reported as TspError.
 */
#include "platform/tsp/TimeStampMessages.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "platform/Der.hpp"
#include "platform/DerWriter.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/tsp/detail/Asn1.hpp"

namespace platform::tsp {

namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::oidText;
using detail::spanOf;

// CRYPTO_memcmp takes a single length for both buffers, so the sizes must be found equal first.
bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

TimeStampRequest TimeStampRequest::make(const MessageImprint& imprint, const std::optional<std::string>& policy,
                                        const std::optional<BigInteger>& nonce, bool certReq) {
    // The fields go in the order the TimeStampReq syntax fixes: version, imprint, policy, nonce,
    // certReq. Absent optional fields are skipped.
    std::vector<Bytes> parts;
    parts.push_back(der::integer(1));
    parts.push_back(der::sequence({der::sequence({der::oid(imprint.algorithm), der::null()}),
                                   der::octetString(imprint.hashedMessage)}));
    if (policy) parts.push_back(der::oid(*policy));
    if (nonce) parts.push_back(der::integer(*nonce));
    // The syntax gives certReq a default of FALSE, and DER leaves default values out, so false is
    // expressed by writing nothing.
    if (certReq) parts.push_back(der::boolean(true));
    // Parsing the fresh encoding fills every field the same way as for a received request, and an
    // encoding OpenSSL cannot read back fails here rather than at the server.
    return read(der::sequence(parts));
}

TimeStampRequest TimeStampRequest::read(std::span<const std::uint8_t> encoded) {
    TimeStampRequest r;
    r.encoded_.assign(encoded.begin(), encoded.end());
    const unsigned char* p = r.encoded_.data();
    TS_REQ* req = d2i_TS_REQ(nullptr, &p, static_cast<long>(r.encoded_.size()));
    // d2i_TS_REQ moves p past what it consumed, so p short of the end means trailing bytes. In
    // that case req is a valid object that must be freed; when decoding failed it is null, which
    // TS_REQ_free accepts.
    if (req == nullptr || p != r.encoded_.data() + r.encoded_.size()) {
        TS_REQ_free(req);
        // Clears OpenSSL's error queue for this thread, so that a later call does not find this
        // failure's entries there.
        ERR_clear_error();
        throw TspError("the bytes are not a time-stamp request");
    }
    // From here on req_ owns the structure, so the throws below do not leak it.
    r.req_.reset(req, TS_REQ_free);
    if (TS_REQ_get_version(req) != 1) throw TspError("a time-stamp request is not of version 1");
    TS_MSG_IMPRINT* imprint = TS_REQ_get_msg_imprint(req);
    const ASN1_OBJECT* algorithm = nullptr;
    // Only the algorithm identifier is fetched; its parameters are ignored, so a NULL and an
    // absent parameter read alike.
    X509_ALGOR_get0(&algorithm, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
    r.imprint_.algorithm = oidText(algorithm);
    const auto hashed = spanOf(TS_MSG_IMPRINT_get_msg(imprint));
    r.imprint_.hashedMessage.assign(hashed.begin(), hashed.end());
    if (const ASN1_OBJECT* policy = TS_REQ_get_policy_id(req)) r.policy_ = oidText(policy);
    return r;
}

// Absent and zero stay distinct: a request with nonce 0 returns the value 0, not an empty
// optional.
std::optional<BigInteger> TimeStampRequest::nonce() const {
    const ASN1_INTEGER* nonce = TS_REQ_get_nonce(req_.get());
    if (nonce == nullptr) return std::nullopt;
    return BigInteger::fromAsn1(nonce);
}

bool TimeStampRequest::certReq() const { return TS_REQ_get_cert_req(req_.get()) != 0; }

// An extension list that is present but empty counts as having none.
bool TimeStampRequest::hasExtensions() const {
    const STACK_OF(X509_EXTENSION)* extensions = TS_REQ_get_exts(req_.get());
    return extensions != nullptr && sk_X509_EXTENSION_num(extensions) > 0;
}

TimeStampResponse TimeStampResponse::read(std::span<const std::uint8_t> encoded) {
    TimeStampResponse out;
    out.encoded_.assign(encoded.begin(), encoded.end());
    // One handler covers every reader step, so truncated or badly nested input reaches the caller
    // as TspError instead of DerError.
    try {
        // TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken OPTIONAL }
        const der::Element resp = der::readSingle(out.encoded_, der::Rules::Ber);
        if (!resp.isSequence()) throw TspError("a time-stamp reply is not a SEQUENCE");
        auto r = resp.reader();
        const der::Element info = r.next();
        if (!info.isSequence()) throw TspError("a time-stamp reply has no PKIStatusInfo");
        auto s = info.reader();
        const der::Element status = s.next();
        const auto value = status.content();
        // At most two content bytes are accepted, which keeps the value within -32768 to 32767 and
        // the arithmetic below free of overflow.
        if (!status.isUniversal(der::tag::Integer) || value.empty() || value.size() > 2)
            throw TspError("a time-stamp reply's status is not a small INTEGER");
        // The first byte carries the sign, the second is added unsigned: 01 00 gives 1 * 256 + 0 =
        // 256, and FF 7F gives -1 * 256 + 127 = -129.
        out.status_ = static_cast<std::int8_t>(value[0]);
        if (value.size() == 2) out.status_ = out.status_ * 256 + value[1];
        while (!s.atEnd()) {
            const der::Element e = s.next();
            // Text is accepted only before failInfo, and failInfo only as the last element, so
            // elements in the wrong order end in the throw below.
            if (e.isSequence() && out.statusText_.empty() && !out.failInfo_) {
                for (const auto& text : e.children()) {
                    if (!text.isUniversal(der::tag::Utf8String))
                        throw TspError("a time-stamp reply's status text is not UTF8String");
                    out.statusText_.push_back(text.stringValue());
                }
            } else if (e.isUniversal(der::tag::BitString) && !e.constructed() && !out.failInfo_ && s.atEnd()) {
                const auto bits = e.content();
                // The first content byte of a BIT STRING counts the unused bits at its end, which
                // can only be 0 to 7.
                if (bits.empty() || bits[0] > 7) throw TspError("a time-stamp reply's failInfo is malformed");
                std::uint32_t failInfo = 0;
                // The first data byte lands in the lowest eight bits, and data bytes after the
                // fourth are ignored. ASN.1 numbers bits from the top of each byte, so content 07
                // 80, with only bit 0 set, gives 0x80, not 1.
                for (std::size_t i = 1; i < bits.size() && i <= 4; ++i) failInfo |= std::uint32_t{bits[i]} << (8 * (i - 1));
                out.failInfo_ = failInfo;
            } else {
                throw TspError("a time-stamp reply's PKIStatusInfo holds an unexpected element");
            }
        }
        if (!r.atEnd()) {
            const der::Element token = r.next();
            if (!r.atEnd()) throw TspError("a time-stamp reply holds elements after its token");
            out.token_ = TimeStampToken::read(token.raw());
        }
    } catch (const der::DerError& e) {
        throw TspError(std::string("a time-stamp reply is malformed: ") + e.what());
    }
    return out;
}

// Returning normally does not mean a time-stamp was granted: a refusal without a token also
// returns, and the caller has to look at the status.
void checkResponse(const TimeStampRequest& request, const TimeStampResponse& response, SignatureCheck signature) {
    const int status = response.status();
    const bool granted =
        status == static_cast<int>(PkiStatus::Granted) || status == static_cast<int>(PkiStatus::GrantedWithMods);
    if (!response.token()) {
        if (granted) throw TspError("a granted time-stamp reply carries no token");
        return;
    }
    const TimeStampToken& token = *response.token();
    // Compared only when the request had a nonce; a nonce the token adds by itself is not an
    // error. This comes before the granted test, so a refused reply with a foreign token reports
    // the nonce.
    if (const auto nonce = request.nonce(); nonce && token.nonce() != nonce)
        throw TspError("the time-stamp token's nonce is not the request's");
    if (!granted) throw TspError("a time-stamp reply that was not granted carries a token");
    const auto& asked = request.imprint();
    const auto& got = token.imprint();
    if (!sameBytes(asked.hashedMessage, got.hashedMessage))
        throw TspError("the time-stamp token's imprint digest is not the request's");
    if (asked.algorithm != got.algorithm)
        throw TspError("the time-stamp token's imprint algorithm is not the request's");
    if (!token.hasSigningCertificateAttribute())
        throw TspError("the time-stamp token carries no signing-certificate attribute");
    // A request without a policy accepts whichever one the server chose.
    if (request.policy() && token.policy() != *request.policy())
        throw TspError("the time-stamp token's policy is not the one requested");
    // Skip leaves out only the certificate lookup and the signature; every comparison above has
    // already been made.
    if (signature == SignatureCheck::Skip) return;
    // The certificate is found by the attribute's hash: one left out or
    // altered on the way leaves the signature unchecked, so the token is
    // refused.
    if (!token.signerCertificate()) {
        if (token.certificates().empty())
            throw TspError(request.certReq()
                               ? "the time-stamp token carries no certificate, though the request asked for its signer's"
                               : "the time-stamp token carries no certificate to check its signature with");
        throw TspError("no certificate in the time-stamp token is the one its signing-certificate attribute names");
    }
    verifyToken(token);
}

}  // namespace platform::tsp
