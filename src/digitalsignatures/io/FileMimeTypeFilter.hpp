#pragma once
#include <string>
#include <vector>

#include "digitalsignatures/io/FilenameFilter.hpp"

namespace digitalsignatures::io {

// Keeps folders and the entries whose content type (FileUtils::getType) is
// one of the given types, compared exactly; an empty list keeps everything.
class FileMimeTypeFilter : public FilenameFilter {
public:
    explicit FileMimeTypeFilter(std::vector<std::string> types) : types_(std::move(types)) {}

    // A failure to judge the type is thrown as ExecutionException.
    bool accept(const std::filesystem::path& folder, std::string_view name) const override;
    const std::vector<std::string>& types() const noexcept { return types_; }

private:
    std::vector<std::string> types_;
};

}  // namespace digitalsignatures::io
