/*
 * Runs one request and reply exchange around the sendRequest of a subclass. getBinaryResponse
 * decodes the request, sends it, has getTimeStampResponse check the reply and returns the encoding
 * of the checked response. In debug mode both messages are also written to files that share one
 * id. A copy that cannot be written fails the exchange: for the request before anything is sent,
 * for the response after the reply was accepted.
 */
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampProcessor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/util/RandomGenerator.hpp"
#include "platform/IoError.hpp"
#include "platform/Log.hpp"
#include "platform/PrivateFiles.hpp"

namespace digitalsignatures::timestamp::impl {

namespace {

// Joins the clock in milliseconds and a random tail as text: 1700000000000 and "aB3x" give
// "1700000000000aB3x". The tail tells apart exchanges that start in the same millisecond.
std::string exchangeId() {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const util::RandomGenerator random(BouncyCastleTimeStampProcessor::ID_SIZE,
                                       util::RandomGenerator::RandomPattern::LETTER_OR_DIGIT);
    return std::to_string(millis) + random.generate();
}

// A debug copy: a new file, 0600, never through a link.
void writeCopy(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const platform::UniqueFd fd = platform::openPrivate(path, O_WRONLY | O_CREAT | O_EXCL);
    std::size_t done = 0;
    // write may take fewer bytes than offered: if 1000 of 3000 go out, the next round offers 2000
    // from offset 1000. Empty input leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        // A signal arrived before any byte was written, so the same range is offered again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, otherwise the loop could repeat without progress.
        if (n <= 0) throw platform::IoError("cannot write " + path.string() + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

// The id "1700000000000aB3x" with suffix "tsq" gives tsa-client-1700000000000aB3x.tsq; the two
// copies of an exchange differ only in the suffix.
std::filesystem::path copyPath(const std::filesystem::path& folder, const std::string& id, std::string_view suffix) {
    return folder / (std::string(BouncyCastleTimeStampProcessor::FILE_PREFIX) + id + "." + std::string(suffix));
}

}  // namespace

std::filesystem::path BouncyCastleTimeStampProcessor::getLogDir() const { return platform::privateTempDir(); }

std::vector<std::uint8_t> BouncyCastleTimeStampProcessor::getBinaryResponse(const std::vector<std::uint8_t>& bytes) {
    try {
        const std::string id = exchangeId();
        // Decoding comes first, so malformed bytes fail before anything is saved or sent.
        const auto request = platform::tsp::TimeStampRequest::read(bytes);
        std::filesystem::path folder;
        if (debug_) {
            folder = getLogDir();
            saveRequest(request, folder, id);
        }
        const auto reply = sendRequest(request);
        const auto response = getTimeStampResponse(request, reply);
        // Saved only after the check, so a refused reply leaves a request copy without its
        // partner.
        if (debug_) saveResponse(response, folder, id);
        return response.encoded();
    } catch (...) {
        throw TimeStampException(std::current_exception());
    }
}

platform::tsp::TimeStampResponse BouncyCastleTimeStampProcessor::getTimeStampResponse(
    const platform::tsp::TimeStampRequest& request, const std::vector<std::uint8_t>& reply) const {
    auto response = platform::tsp::TimeStampResponse::read(reply);
    // Failures of this check come first; the two messages below can appear only for a reply that
    // it lets through.
    platform::tsp::checkResponse(request, response);
    // A failInfo of 0 counts as no failure and goes on to the token test, while 4 gives "Failure
    // Status 4".
    if (const auto failInfo = response.failInfo(); failInfo && *failInfo != 0)
        throw TimeStampException("Failure Status " + std::to_string(*failInfo));
    if (!response.token()) throw TimeStampException("TimeStampToken not found in response");
    return response;
}

void BouncyCastleTimeStampProcessor::saveRequest(const platform::tsp::TimeStampRequest& request,
                                                 const std::filesystem::path& folder, const std::string& id) const {
    const auto path = copyPath(folder, id, REQUEST_FILE_SUFFIX);
    // The log line follows the write, so it names only files that were completely written.
    writeCopy(path, request.encoded());
    platform::log::line("Request [" + id + "]: " + std::filesystem::absolute(path).string());
}

void BouncyCastleTimeStampProcessor::saveResponse(const platform::tsp::TimeStampResponse& response,
                                                  const std::filesystem::path& folder, const std::string& id) const {
    const auto path = copyPath(folder, id, RESPONSE_FILE_SUFFIX);
    writeCopy(path, response.encoded());
    platform::log::line("Response [" + id + "]: " + std::filesystem::absolute(path).string());
}

}  // namespace digitalsignatures::timestamp::impl
