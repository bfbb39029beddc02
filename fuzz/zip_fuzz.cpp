// An outside archive: its listing, every entry read, and extraction into a
// private folder under a size cap. Nothing may land outside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include "digitalsignatures/util/ZipReader.hpp"

namespace fs = std::filesystem;
using digitalsignatures::util::ZipReader;

namespace {

// <tmp>/talvor-zip-fuzz-<pid>/{out,beside}, removed at exit: "beside"
// stays empty when extraction keeps to "out".
struct WorkDir {
    fs::path path = fs::temp_directory_path() / ("talvor-zip-fuzz-" + std::to_string(::getpid()));
    WorkDir() {
        fs::remove_all(path);
        fs::create_directories(path / "beside");
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkDir work;
    const fs::path& dir = work.path;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        ZipReader zip(in);
        for (const std::string& name : zip.getFiles()) (void)zip.getFile(name);
        zip.unzip(dir / "out", 1 << 20);
    } catch (const std::exception&) {
    }
    if (!fs::is_empty(dir / "beside")) std::abort();
    fs::remove_all(dir / "out");
    return 0;
}
