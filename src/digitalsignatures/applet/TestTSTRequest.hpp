#pragma once
// Console program: one RFC 3161 request over HTTP to --tsa-url, the token
// checked against the request and its signature with the certificate it
// names, which it must carry; the other certificates it carries are listed.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/tsp/TimeStampMessages.hpp"

namespace digitalsignatures::applet {

class TestTSTRequest {
public:
    TestTSTRequest() = delete;

    static int main(int argc, const char* const* argv);

    // SHA-1 of the bytes.
    static std::vector<std::uint8_t> getDigest(std::span<const std::uint8_t> data);

    // POSTs the request, printing "code:" and "resMessage:" lines to `out`,
    // and reads the reply. A status other than 200 fails with
    // "Received HTTP error: <code> - <reason>"; the reply is checked
    // against the request (platform::tsp::checkResponse).
    static platform::tsp::TimeStampResponse exchange(const std::string& url,
                                                     const platform::tsp::TimeStampRequest& request,
                                                     std::ostream& out);
};

}  // namespace digitalsignatures::applet
