#pragma once
// Where the library's diagnostic lines go (verifier progress, notices, debug
// traces): standard output unless a program installs its own sink, as the
// host does with its log.
#include <functional>
#include <string_view>

namespace platform::log {

// Receives one line without its line end. Called from any thread; a sink
// does its own locking.
using Sink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty one restores standard output.
void setSink(Sink sink);

// One diagnostic line to the current sink.
void line(std::string_view text);

}  // namespace platform::log
