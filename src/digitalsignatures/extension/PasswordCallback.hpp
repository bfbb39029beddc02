#pragma once
#include "platform/PasswordCallback.hpp"

namespace digitalsignatures::extension {

using platform::CallbackHandler;
using platform::PasswordCallback;

}  // namespace digitalsignatures::extension
