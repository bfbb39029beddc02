#pragma once
#include <optional>
#include <string>
#include <vector>

namespace utils {

// Company names and people's names of a sanctions list; each collection is
// absent until set.
class OfacNames {
public:
    using Names = std::vector<std::string>;

    OfacNames() = default;

    const std::optional<Names>& getCompanyNames() const { return companyNames_; }
    const std::optional<Names>& getPeopleNames() const { return peopleNames_; }
    void setCompanyNames(std::optional<Names> names) { companyNames_ = std::move(names); }
    void setPeopleNames(std::optional<Names> names) { peopleNames_ = std::move(names); }

private:
    std::optional<Names> companyNames_;
    std::optional<Names> peopleNames_;
};

}  // namespace utils
