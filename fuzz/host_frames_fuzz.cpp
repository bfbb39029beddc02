// The host's input as the browser sends it: length-framed requests read
// from a descriptor and answered by the dispatcher, over an empty personal
// store, until the input ends or a request fails the way the message loop
// stops on.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"

namespace fs = std::filesystem;
using namespace digitalsignatures::extension;

namespace {

// The host log goes to a folder of this process, removed at exit.
struct Host {
    fs::path logDir = fs::temp_directory_path() / ("talvor-frames-fuzz-" + std::to_string(::getpid()));
    CacheManager caches;
    std::unique_ptr<TalvorHostExtension> host;

    Host() {
        fs::create_directories(logDir);
        platform::SystemProperties::set("talvor-dir", logDir.string());
        Utils::setUp();
        host = std::make_unique<TalvorHostExtension>(
            TalvorHostExtension::Services{caches, {}}, "Windows 10",
            [](std::string_view) { return std::make_unique<platform::keystore::memory::MemoryKeyStore>(); });
    }
    ~Host() {
        std::error_code ec;
        fs::remove_all(logDir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host fixture;
    static unsigned runs = 0;
    if (++runs % 4096 == 0) fs::resize_file(Utils::logPath(), 0);  // the log only grows

    const int fd = ::memfd_create("frames", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::lseek(fd, 0, SEEK_SET);
    try {
        for (;;) (void)TalvorHostExtension::process(*fixture.host, Utils::readMessage(fd));
    } catch (const std::exception&) {
        // The end of input, a refused frame or a failed request: the loop ends.
    }
    ::close(fd);
    return 0;
}
