#pragma once
#include "platform/Exception.hpp"

namespace digitalsignatures::extension {

// The channel to the extension has ended: a frame of length zero, which is
// also how the end of input shows. The message loop stops on it.
class BlockedCommunicationException : public platform::Exception {
public:
    BlockedCommunicationException() : platform::Exception("Blocked communication") {}
};

}  // namespace digitalsignatures::extension
