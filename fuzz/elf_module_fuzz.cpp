// The module check reads files found on disk without loading them; any file
// must give an answer.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "digitalsignatures/extension/pkcs11/PKCS11DllValidator.hpp"

using digitalsignatures::extension::pkcs11::PKCS11DllValidator;

namespace {

// The one file each input is written to, removed at exit.
struct Scratch {
    std::string path =
        (std::filesystem::temp_directory_path() / ("talvor-elf-fuzz-" + std::to_string(::getpid()) + ".so")).string();
    ~Scratch() { ::unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    const std::string& path = scratch.path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    (void)PKCS11DllValidator::isValidPKCS11Dll(path);
    return 0;
}
