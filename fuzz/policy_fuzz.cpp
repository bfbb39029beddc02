// The signature-policy parser and both policy-list parsers over outside
// bytes: each either reads a tree (and writes its report) or raises
// DerError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>

#include "digitalsignatures/sign/SignaturePolicy.hpp"
#include "digitalsignatures/sign/policy/icpb/LPA.hpp"
#include "digitalsignatures/sign/policy/icpb2/LPA.hpp"
#include "platform/Der.hpp"
#include "platform/Log.hpp"

namespace {

template <class Model>
void parse(const platform::der::Element& element) {
    try {
        Model model;
        model.parse(element);
        (void)model.toString();
    } catch (const platform::der::DerError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parsers' notices would drown the fuzzer's own output.
    platform::log::setSink([](std::string_view) {});
    std::cerr.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<platform::der::Element> element;
    try {
        element = platform::der::readFirst(std::span<const std::uint8_t>(data, size));
    } catch (const platform::der::DerError&) {
        return 0;
    }
    if (!element) return 0;
    parse<digitalsignatures::sign::SignaturePolicy>(*element);
    parse<digitalsignatures::sign::policy::icpb::LPA>(*element);
    parse<digitalsignatures::sign::policy::icpb2::LPA>(*element);
    return 0;
}
