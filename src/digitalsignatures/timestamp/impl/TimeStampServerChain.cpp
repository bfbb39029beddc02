/*
 * Falls back from one server to the next: a call that returns ends the search, whatever its reply
 * says, and only an exception moves on.
 */
#include "digitalsignatures/timestamp/impl/TimeStampServerChain.hpp"

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::timestamp::impl {

TimeStampServerChain::TimeStampServerChain(std::vector<std::shared_ptr<TimeStampServer>> chain)
    : chain_(std::move(chain)) {
    util::Assert::notEmpty(chain_, "chain");
}

std::vector<std::uint8_t> TimeStampServerChain::getTimeStamp(const std::vector<std::uint8_t>& request) {
    std::exception_ptr last;
    for (const auto& server : chain_) {
        try {
            // Thrown inside the try, so a null entry counts as a failed server and the next is
            // asked.
            if (!server) throw TimeStampException("no time-stamp server");
            return server->getTimeStamp(request);
        } catch (...) {
            last = std::current_exception();
        }
    }
    // The constructor requires a non-empty chain, so a failure has been recorded by now.
    throw TimeStampException(last);
}

}  // namespace digitalsignatures::timestamp::impl
