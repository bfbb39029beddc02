// Signature files from outside through the validation report and the merge:
// either a result or a platform failure; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <sstream>
#include <vector>

#include "digitalsignatures/util/P7SValidatorUtil.hpp"
#include "digitalsignatures/util/P7sUtil.hpp"
#include "platform/Exception.hpp"
#include "platform/Log.hpp"

// libFuzzer calls this once before any input, so both outputs are silenced for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setSink([](std::string_view) {});
    // With badbit set, each later insertion into std::cerr does nothing, which covers text written
    // around the log sink.
    std::cerr.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> package(data, size);
    static const std::uint8_t content[] = {'x'};
    try {
        // Only platform::Exception is caught, so an exception outside that family ends the run as
        // a crash.
        const auto result = digitalsignatures::util::P7SValidatorUtil::validateP7S(package, std::span(content));
        std::ostringstream report;
        digitalsignatures::util::P7SValidatorUtil::printReport(result, report);
    } catch (const platform::Exception&) {
    }
    try {
        // The package is merged with itself, so the merge meets duplicates. Its own try block lets
        // it run even when validation refused the input.
        const std::vector<std::vector<std::uint8_t>> inputs{{data, data + size}, {data, data + size}};
        (void)digitalsignatures::util::P7sUtil::mergeP7s(content, inputs);
    } catch (const platform::Exception&) {
    }
    return 0;
}
