#pragma once
// Objects prepared once from immutable inputs (a pattern, a locale, a zone)
// and kept for the calling thread: ICU's formatters cost far more to build
// than to use, and they are not safe to share between threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

template <class V>
class ThreadCache {
public:
    explicit ThreadCache(std::size_t capacity = 64) : capacity_(capacity) {}

    // The value kept under the key made of parts, or the one make() builds.
    // When make throws, nothing is kept. A full cache drops one entry for
    // the new one; a caller keeps its value alive through the pointer, even
    // when a nested lookup drops it meanwhile.
    template <class Make>
    std::shared_ptr<V> get(std::initializer_list<std::string_view> parts, Make&& make) {
        key_.clear();
        for (std::string_view part : parts) {
            // Length-prefixed, so no two lists of parts give one key.
            const auto size = static_cast<std::uint32_t>(part.size());
            key_.append(reinterpret_cast<const char*>(&size), sizeof size).append(part);
        }
        // Callers mostly ask for the same entry again.
        if (last_ && key_ == lastKey_) return last_;
        if (auto found = entries_.find(std::string_view(key_)); found != entries_.end()) {
            lastKey_ = key_;
            return last_ = found->second;
        }
        std::string key = key_;  // make() may use this cache again
        auto value = std::make_shared<V>(make());
        if (entries_.size() >= capacity_) entries_.erase(entries_.begin());
        entries_.emplace(key, value);
        lastKey_ = std::move(key);
        return last_ = value;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::size_t capacity_;
    std::string key_;
    std::string lastKey_;
    std::shared_ptr<V> last_;
    std::unordered_map<std::string, std::shared_ptr<V>, Hash, std::equal_to<>> entries_;
};

}  // namespace platform
