/*
 * Carries a time-stamp request to an authority as an HTTP POST and returns the reply's bytes.
 * sendRequest copies the limits into a client, then calls the virtual setConnectionProperties,
 * writeBytes and readBytes around the post, so a subclass can change the headers or either body. A
 * transport failure or an error status leaves as an exception before readBytes runs.
 */
#include "digitalsignatures/timestamp/impl/URLTimeStampProcessor.hpp"

#include "platform/codec/Base64.hpp"

namespace digitalsignatures::timestamp::impl {

// The constructors all end in the one that takes a parsed Url and an encoding; without an
// encoding, "binary" is used.
URLTimeStampProcessor::URLTimeStampProcessor(std::string_view url)
    : URLTimeStampProcessor(platform::http::Url(url), std::string(CONTENT_TRANSFER_ENCODING_BINARY)) {}

URLTimeStampProcessor::URLTimeStampProcessor(std::string_view url, std::string encoding)
    : URLTimeStampProcessor(platform::http::Url(url), std::move(encoding)) {}

URLTimeStampProcessor::URLTimeStampProcessor(platform::http::Url url)
    : URLTimeStampProcessor(std::move(url), std::string(CONTENT_TRANSFER_ENCODING_BINARY)) {}

URLTimeStampProcessor::URLTimeStampProcessor(platform::http::Url url, std::string encoding)
    : url_(std::move(url)), encoding_(std::move(encoding)) {}

void URLTimeStampProcessor::setConnectionProperties(platform::http::Headers& headers) const {
    headers.emplace_back(CONTENT_TYPE_PROPERTY, CONTENT_TYPE_VALUE);
    headers.emplace_back(CONTENT_TRANSFER_ENCODING_PROPERTY, encoding_);
}

void URLTimeStampProcessor::writeBytes(std::vector<std::uint8_t>& body, const std::vector<std::uint8_t>& bytes) const {
    body.insert(body.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> URLTimeStampProcessor::readBytes(std::vector<std::uint8_t> body,
                                                           const std::optional<std::string>& contentEncoding) const {
    // The comparison is case-sensitive: "Base64" or an absent header leaves the body as it came.
    if (contentEncoding && *contentEncoding == CONTENT_TRANSFER_ENCODING_BASE64) return platform::base64::decode(body);
    return body;
}

std::vector<std::uint8_t> URLTimeStampProcessor::sendRequest(const platform::tsp::TimeStampRequest& request) {
    const auto& limits = getLimits();
    platform::http::Options options;
    options.connectTimeout = limits.connectTimeout;
    options.readTimeout = limits.readTimeout;
    options.totalTimeout = limits.totalTimeout;
    // This limit is given to the client, so it concerns the body as received, before Base64
    // decoding.
    options.maxBodyBytes = limits.maxReplyBytes;
    const platform::http::HttpClient client(options);
    platform::http::Headers headers;
    setConnectionProperties(headers);
    std::vector<std::uint8_t> body;
    writeBytes(body, request.encoded());
    auto response = client.post(url_.text(), std::move(body), std::move(headers));
    // Without this check an error page would be handed on as a time-stamp reply. A 404 throws,
    // with the status and the URL in the message.
    if (response.status >= 400)
        throw platform::http::HttpError("Server returned HTTP response code: " + std::to_string(response.status) +
                                        " for URL: " + url_.text());
    return readBytes(std::move(response.body), response.contentEncoding());
}

}  // namespace digitalsignatures::timestamp::impl
