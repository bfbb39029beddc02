#include "digitalsignatures/store/utils/StoreUtils.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::store::utils {

void StoreUtils::copy(const StorePtr& from, const StorePtr& to, std::span<const AliasPtr> aliases) {
    using util::Assert;
    Assert::notNull(from, "from");
    Assert::notNull(to, "to");
    Assert::notEmpty(aliases, "aliases");

    constexpr StoreEntryType order[] = {StoreEntryType::PRIVATE_KEY, StoreEntryType::CERTIFICATE,
                                        StoreEntryType::PUBLIC_KEY, StoreEntryType::SECRET_KEY};
    for (const auto& alias : aliases) {
        for (const StoreEntryType type : order) {
            if (auto entry = from->get(alias, type)) {
                to->add(entry);
                break;
            }
        }
    }
}

}  // namespace digitalsignatures::store::utils
