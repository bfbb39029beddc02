/*
 * Builds a client that sends its requests by HTTP POST, creating the URL processor and handing it
 * to the base class. The URL comes as text or already parsed, and a given encoding is passed on as
 * it stands.
 */
#pragma once
#include <memory>
#include <string>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/URLTimeStampProcessor.hpp"

namespace digitalsignatures::timestamp::impl {

// A client over HTTP; the one-argument forms use the encoding "binary".
class URLTimeStampClient : public BouncyCastleTimeStampClient {
public:
    // Text is parsed during construction, so a malformed URL fails here and not at the first
    // request.
    explicit URLTimeStampClient(std::string_view url)
        : BouncyCastleTimeStampClient(std::make_shared<URLTimeStampProcessor>(url)) {}
    URLTimeStampClient(std::string_view url, std::string encoding)
        : BouncyCastleTimeStampClient(std::make_shared<URLTimeStampProcessor>(url, std::move(encoding))) {}
    explicit URLTimeStampClient(platform::http::Url url)
        : BouncyCastleTimeStampClient(std::make_shared<URLTimeStampProcessor>(std::move(url))) {}
    URLTimeStampClient(platform::http::Url url, std::string encoding)
        : BouncyCastleTimeStampClient(std::make_shared<URLTimeStampProcessor>(std::move(url), std::move(encoding))) {}
};

}  // namespace digitalsignatures::timestamp::impl
