#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/io/FilenameFilter.hpp"

namespace digitalsignatures::io {

// Keeps folders and the entries whose name holds a match of the expression
// (a search, not a whole-name match); a blank expression keeps everything.
// The expression is compiled when accept runs, so a malformed one throws
// platform::PatternSyntaxError there.
class AbstractFileRegexFilter : public FilenameFilter {
public:
    bool accept(const std::filesystem::path& folder, std::string_view name) const override;
    const std::optional<std::string>& getFilter() const noexcept { return filter_; }
    void setFilter(std::optional<std::string> filter) { filter_ = std::move(filter); }
    std::string toString() const { return filter_.value_or("null"); }

protected:
    AbstractFileRegexFilter() = default;

private:
    std::optional<std::string> filter_;
};

}  // namespace digitalsignatures::io
