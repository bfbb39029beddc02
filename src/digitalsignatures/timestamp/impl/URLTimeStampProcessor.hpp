#pragma once
#include <string>
#include <string_view>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampProcessor.hpp"
#include "platform/http/HttpClient.hpp"
#include "platform/http/Url.hpp"

namespace digitalsignatures::timestamp::impl {

// RFC 3161 over HTTP: the request DER POSTed to the authority through the
// program's one HTTP client. A status of 400 or more fails the exchange.
class URLTimeStampProcessor : public BouncyCastleTimeStampProcessor {
public:
    static constexpr std::string_view CONTENT_TYPE_PROPERTY = "Content-Type";
    static constexpr std::string_view CONTENT_TYPE_VALUE = "application/timestamp-query";
    static constexpr std::string_view CONTENT_TRANSFER_ENCODING_PROPERTY = "Content-Transfer-Encoding";
    static constexpr std::string_view CONTENT_TRANSFER_ENCODING_BINARY = "binary";
    static constexpr std::string_view CONTENT_TRANSFER_ENCODING_BASE64 = "base64";

    // Throws platform::UriSyntaxError for text that is no absolute URL.
    explicit URLTimeStampProcessor(std::string_view url);
    URLTimeStampProcessor(std::string_view url, std::string encoding);
    explicit URLTimeStampProcessor(platform::http::Url url);
    URLTimeStampProcessor(platform::http::Url url, std::string encoding);

    const platform::http::Url& getUrl() const { return url_; }
    const std::string& getEncoding() const { return encoding_; }

    // The reply body, decoded from Base64 when the reply's Content-Encoding
    // is exactly "base64".
    virtual std::vector<std::uint8_t> readBytes(std::vector<std::uint8_t> body,
                                                const std::optional<std::string>& contentEncoding) const;
    virtual void setConnectionProperties(platform::http::Headers& headers) const;
    virtual void writeBytes(std::vector<std::uint8_t>& body, const std::vector<std::uint8_t>& bytes) const;

protected:
    std::vector<std::uint8_t> sendRequest(const platform::tsp::TimeStampRequest& request) override;

private:
    platform::http::Url url_;
    std::string encoding_;
};

}  // namespace digitalsignatures::timestamp::impl
