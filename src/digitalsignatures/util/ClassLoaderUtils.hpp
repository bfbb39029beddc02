#pragma once
// Resources found through a resource loader, opened as streams; resources
// inside archives ("jar:" locations) are read from the archive file itself.
#include <istream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ResourceLoader.hpp"
#include "platform/Uri.hpp"

namespace digitalsignatures::util {

class ClassLoaderUtils {
public:
    ClassLoaderUtils() = delete;

    static constexpr std::string_view JAR_PREFIX = "jar:";
    static constexpr std::string_view FILE_PREFIX = "file:";
    static constexpr std::string_view VFSZIP_PREFIX = "vfszip:";
    static constexpr std::string_view VFSFILE_PREFIX = "vfsfile:";
    static constexpr char JAR_SEPARATOR = '!';
    static constexpr char PROTOCOL_SEPARATOR = ':';

    // The forms without a loader use platform::ResourceLoader::defaultLoader().
    static std::optional<std::string> getResource(const platform::ResourceLoader& loader, std::string_view name);
    static std::optional<std::string> getResource(std::string_view name);
    static std::list<std::string> getResources(const platform::ResourceLoader& loader, std::string_view name);
    static std::list<std::string> getResources(std::string_view name);

    // The file that holds the resource at the location: for "jar:" the
    // archive's "file:" URL before '!', for "vfszip:" likewise, "vfsfile:"
    // read as "file:", anything else as it is. Raises
    // platform::UriSyntaxError when that is no URI, also for a "jar:" or
    // "vfszip:" location without "file:" or '!'.
    static platform::Uri getURI(std::string_view location);

    // A stream on the resource: for a "jar:" location, the entry called name
    // in the archive that getURI names (ResourceNotFoundError when it has
    // none; the stream owns and closes the archive); any other location
    // through platform::ResourceLoader::openLocation.
    static std::unique_ptr<std::istream> getInputStream(std::string_view location, std::string_view name);

    // ResourceNotFoundError when the loader has no resource of the name.
    static std::unique_ptr<std::istream> getResourceAsStream(const platform::ResourceLoader& loader,
                                                             std::string_view name);
    static std::unique_ptr<std::istream> getResourceAsStream(std::string_view name);
    static std::list<std::unique_ptr<std::istream>> getResourcesAsStream(const platform::ResourceLoader& loader,
                                                                         std::string_view name);
    static std::list<std::unique_ptr<std::istream>> getResourcesAsStream(std::string_view name);
};

}  // namespace digitalsignatures::util
