#pragma once
// A PKCS#9 attribute set (RFC 2985): the SET OF Attribute a PKCS#7 signer
// carries as authenticated attributes, kept both decoded and as DER.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct Pkcs9Attribute {
    std::string oid;                              // dotted
    std::vector<std::vector<std::uint8_t>> values;  // each a complete element
    std::vector<std::uint8_t> encoded;            // the Attribute SEQUENCE
};

class Pkcs9Attributes {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Reads a SET OF Attribute under any tag (an [0] IMPLICIT set as signers
    // carry it, say); the encoding kept is the set with the SET tag. Types
    // outside the PKCS#9 arc (1.2.840.113549.1.9) and repeated types are a
    // der::DerError unless `ignoreUnsupported` leaves the unsupported ones
    // out of the decoded table (they stay in the encoding).
    explicit Pkcs9Attributes(std::span<const std::uint8_t> der, bool ignoreUnsupported = false);
    // Only the listed types are read; any other is a der::DerError.
    Pkcs9Attributes(const std::vector<std::string>& permitted, std::span<const std::uint8_t> der);
    // Builds the set (DER order) from decoded attributes; a repeated type is
    // std::invalid_argument.
    explicit Pkcs9Attributes(std::vector<Pkcs9Attribute> attributes);
    virtual ~Pkcs9Attributes() = default;
    Pkcs9Attributes(const Pkcs9Attributes&) = default;
    Pkcs9Attributes& operator=(const Pkcs9Attributes&) = default;

    // Writes `tag`, then the set's length and content.
    virtual void encode(std::uint8_t tag, Bytes& out) const;
    // The set's DER (SET tag).
    virtual Bytes getDerEncoding() const;

    const std::vector<Pkcs9Attribute>& getAttributes() const { return attributes_; }
    const Pkcs9Attribute* getAttribute(std::string_view oid) const;

private:
    void read(std::span<const std::uint8_t> der, const std::vector<std::string>* permitted, bool ignoreUnsupported);

    std::vector<Pkcs9Attribute> attributes_;
    Bytes derEncoding_;
};

}  // namespace platform
