#pragma once
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IoError.hpp"

namespace platform {

// A named resource or file that is not there.
class ResourceNotFoundError : public IoError {
public:
    using IoError::IoError;
};

// Named resources on a search path: the embedded table first, then each
// folder in order. Names are relative ("a/b.txt"; a leading "/" is dropped);
// a name with a ".." segment names nothing, so no lookup leaves its folder.
//
// Locations are URLs: "embedded:/a/b.txt" for the embedded table and
// "file:/abs/folder/a/b.txt" for folders.
class ResourceLoader {
public:
    static constexpr std::string_view EMBEDDED_PREFIX = "embedded:";

    explicit ResourceLoader(std::vector<std::filesystem::path> folders = {});

    // The process's loader: the embedded table alone.
    static const ResourceLoader& defaultLoader();

    const std::vector<std::filesystem::path>& folders() const noexcept { return folders_; }

    // The first location of the name on the search path.
    std::optional<std::string> getResource(std::string_view name) const;
    // Every location of the name, in search-path order.
    std::vector<std::string> getResources(std::string_view name) const;

    // A stream on an "embedded:" or "file:" location. A missing resource or
    // file raises ResourceNotFoundError; a location of any other kind
    // raises IoError.
    static std::unique_ptr<std::istream> openLocation(std::string_view location);

private:
    std::vector<std::filesystem::path> folders_;
};

}  // namespace platform
