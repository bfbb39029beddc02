/*
 * Keeps one process-wide vector of providers in the order they were added, behind one mutex held
 * for each whole operation. Lookups return copies, so a result stays usable after its provider is
 * removed.
 */
#include "platform/Providers.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct List {
    std::mutex mutex;
    std::vector<Pkcs11Provider> providers;
};

List& list() {
    // Built on first use, which the language makes thread-safe, so no start-up order matters.
    static List l;
    return l;
}

}  // namespace

bool Providers::add(Pkcs11Provider provider) {
    auto& l = list();
    std::lock_guard lock(l.mutex);
    // The name check and the append share one lock, so two threads cannot both add the same name.
    if (std::any_of(l.providers.begin(), l.providers.end(), [&](const auto& p) { return p.name == provider.name; }))
        return false;
    l.providers.push_back(std::move(provider));
    return true;
}

std::optional<Pkcs11Provider> Providers::find(std::string_view name) {
    auto& l = list();
    std::lock_guard lock(l.mutex);
    auto it = std::find_if(l.providers.begin(), l.providers.end(), [&](const auto& p) { return p.name == name; });
    if (it == l.providers.end()) return std::nullopt;
    return *it;
}

void Providers::remove(std::string_view name) {
    auto& l = list();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.providers, [&](const auto& p) { return p.name == name; });
}

std::optional<Pkcs11Provider> Providers::firstPkcs11() {
    auto& l = list();
    std::lock_guard lock(l.mutex);
    if (l.providers.empty()) return std::nullopt;
    return l.providers.front();
}

}  // namespace platform
