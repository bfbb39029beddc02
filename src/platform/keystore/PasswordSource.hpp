#pragma once
#include <functional>
#include <optional>

#include "platform/Secret.hpp"

namespace platform {

// Asks for a password a store needs beyond the one it was loaded with: a
// token key that wants its PIN for every signature, an NSS database with a
// primary password. Absent when the user gave none. The owner (the host's
// PIN dialog, a test's fixed answer) must outlive the stores and keys it is
// given to.
using PasswordSource = std::function<std::optional<Secret>()>;

}  // namespace platform
