#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Pkcs9Attributes.hpp"

namespace digitalsignatures::applet {

// A PKCS#9 attribute set to which further attributes can be added as DER,
// for attributes the decoded table does not know.
class PKCS9AttributesCustom : public platform::Pkcs9Attributes {
public:
    using platform::Pkcs9Attributes::Pkcs9Attributes;

    // Writes `tag`, then the length and content of the set with the added
    // attributes (the base set while none was added): with 0xA0 that is the
    // [0] IMPLICIT SET OF Attribute a signer carries.
    void encode(std::uint8_t tag, Bytes& out) const override;
    // The set with the added attributes, under the SET tag.
    Bytes getDerEncoding() const override;

    // Inserts `value`, one complete Attribute (SEQUENCE of a type and a SET
    // of values), at `index` of the added ones, or appends it. An empty span
    // adds nothing. Anything but one Attribute is a der::DerError and leaves
    // the set as it was; an index past the end is std::out_of_range.
    void addDerValue(std::size_t index, std::span<const std::uint8_t> value);
    void addDerValue(std::span<const std::uint8_t> value);

private:
    Bytes getDerValue() const;

    std::optional<std::vector<Bytes>> extraAtribute_;
    std::optional<Bytes> derEncoding_;
};

}  // namespace digitalsignatures::applet
