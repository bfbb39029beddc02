#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace digitalsignatures::extension {

// Why a key lookup found no key: empty at the start of each "sign" request,
// filled by the lookup, sent back to the page. Written whole under a lock, so
// a reader on another thread never sees half a text.
class ReasonHolder {
public:
    void set(std::string text) {
        std::lock_guard guard(lock_);
        text_ = std::move(text);
    }
    std::optional<std::string> get() const {
        std::lock_guard guard(lock_);
        return text_;
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> text_;
};

}  // namespace digitalsignatures::extension
