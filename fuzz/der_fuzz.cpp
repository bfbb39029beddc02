// The DER view over outside bytes, in both length rules: every element read
// lies inside the input, its header and content make up its raw bytes, and
// the typed readers either answer or raise DerError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Der.hpp"

namespace der = platform::der;

namespace {

std::span<const std::uint8_t> input;

void check(bool ok) {
    if (!ok) std::abort();
}

void walk(const der::Element& e) {
    const auto raw = e.raw();
    check(raw.data() >= input.data() && raw.data() + raw.size() <= input.data() + input.size());
    const auto body = e.content();
    check(body.data() >= raw.data() && body.data() + body.size() <= raw.data() + raw.size());
    if (!e.indefiniteLength()) check(e.headerLength() + body.size() == raw.size());
    // Each typed reader either answers or raises DerError.
    const auto attempt = [](auto read) {
        try {
            read();
        } catch (const der::DerError&) {
        }
    };
    // Only the reader of the element's own type: a failure is an exception,
    // and throwing for every element would starve the fuzzer.
    if (e.isOid()) attempt([&] { (void)e.oid(); });
    if (e.isString()) attempt([&] { (void)e.stringValue(); });
    if (e.isInteger()) attempt([&] { (void)e.int32(); });
    if (e.isEnumerated()) attempt([&] { (void)e.enumerated(); });
    if (e.isBoolean()) attempt([&] { (void)e.boolean(); });
    if (e.isNull()) attempt([&] { e.checkNull(); });
    if (e.isUtcTime() || e.isGeneralizedTime()) attempt([&] { (void)e.time(); });
    if (e.isContext()) attempt([&] { (void)e.inner(); });
    // The readable form walks the whole tree: once, from the top.
    if (e.depth() == 0) attempt([&] { (void)e.toString(); });
    (void)e.typeName();
    if (!e.constructed()) return;
    for (const der::Element& child : e.children()) walk(child);
}

void read(der::Rules rules) {
    try {
        der::Reader reader(input, rules);
        while (!reader.atEnd()) {
            const der::Element e = reader.next();
            walk(e);
            e.validate();
        }
    } catch (const der::DerError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input = std::span<const std::uint8_t>(data, size);
    read(der::Rules::Der);
    read(der::Rules::Ber);
    return 0;
}
