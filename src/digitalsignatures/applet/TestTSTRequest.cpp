#include "digitalsignatures/applet/TestTSTRequest.hpp"

#include <cstdint>
#include <iostream>
#include <sstream>

#include "platform/CommandLine.hpp"
#include "platform/DateText.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/http/HttpClient.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace digitalsignatures::applet {

namespace {

constexpr std::string_view SAMPLE_TEXT = "Texto de exemplo para carimbo do tempo";

// An array's identity, not its bytes, as the program has always printed it.
std::string identityText(const std::vector<std::uint8_t>& bytes) {
    // A buffer at address 0x5f10 prints as [B@5f10, so the text can differ between runs for the
    // same digest.
    std::ostringstream text;
    text << "[B@" << std::hex << reinterpret_cast<std::uintptr_t>(bytes.data());
    return text.str();
}

}  // namespace

std::vector<std::uint8_t> TestTSTRequest::getDigest(std::span<const std::uint8_t> data) {
    return platform::digest(platform::DigestAlgorithm::SHA1, data);
}

platform::tsp::TimeStampResponse TestTSTRequest::exchange(const std::string& url,
                                                          const platform::tsp::TimeStampRequest& request,
                                                          std::ostream& out) {
    const platform::http::HttpClient client;
    const auto response =
        client.post(url, request.encoded(), {{"Content-type", "application/timestamp-query"}});
    // Printed before the status is tested, so that the answer of a server that refuses the request
    // is shown too.
    out << "code:" << response.status << '\n' << "resMessage:" << response.reason << std::endl;
    if (response.status != 200)
        throw platform::http::HttpError("Received HTTP error: " + std::to_string(response.status) + " - " +
                                        response.reason);
    // Status 200 only says that the HTTP exchange worked. The reply can still be a refusal without
    // a token, so callers must test token() before using it.
    auto reply = platform::tsp::TimeStampResponse::read(response.body);
    platform::tsp::checkResponse(request, reply);
    return reply;
}

int TestTSTRequest::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram("TestTSTRequest", "TestTSTRequest --tsa-url=URL", [&] {
        const platform::CommandLine settings(argc, argv, {"tsa-url"});
        const std::string url = settings.require("tsa-url");

        const auto digest = getDigest(std::span(reinterpret_cast<const std::uint8_t*>(SAMPLE_TEXT.data()),
                                                SAMPLE_TEXT.size()));
        std::cout << "Digest : " << identityText(digest) << '\n';
        const auto request = platform::tsp::TimeStampRequest::make(
            {std::string(platform::oidOf(platform::DigestAlgorithm::SHA1)), digest}, std::nullopt, std::nullopt, true);
        std::cout << "Solicitando com certificado ? : " << (request.certReq() ? "true" : "false") << std::endl;

        const auto reply = exchange(url, request, std::cout);
        if (!reply.token())
            throw platform::tsp::TspError("time stamp refused, status " + std::to_string(reply.status()));
        const auto& token = *reply.token();
        std::cout << platform::defaultDateText(token.genTime()) << '\n'
                  << token.serialNumber().toDecimal() << '\n'
                  << token.policy() << std::endl;

        // The reply check verified the signature with the certificate the
        // token names; the other certificates (its chain) are only listed.
        const auto signer = token.signerCertificate();
        for (const auto& certificate : token.certificates()) {
            std::cout << "Issuer " << certificate->getIssuerDN() << std::endl;
            if (signer && *certificate == *signer) std::cout << "OK? : true" << std::endl;
        }
        return platform::EXIT_DONE;
    });
}

}  // namespace digitalsignatures::applet
