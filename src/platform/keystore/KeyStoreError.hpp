#pragma once
#include "platform/Exception.hpp"

namespace platform {

// A store that cannot be opened or walked: the store itself, an algorithm it
// needs, a certificate in it or a name in it failed. Backends raise it; the
// host answers a failed listing with it.
class KeyStoreError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
