/*
 * Decides from a file's bytes alone whether it is a shared library that defines C_GetFunctionList.
 * The path is mapped read-only, the ELF identification bytes are compared with the running
 * process, and the section headers then lead to the dynamic symbol table and its strings. Offsets
 * taken from the file are checked against the mapped size before they are used, so a table that
 * runs past the end gives false. The spans handed around point into the mapping, so the mapping
 * object has to outlive them.
 */
#include "digitalsignatures/extension/pkcs11/PKCS11DllValidator.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace digitalsignatures::extension::pkcs11 {

namespace {

// The file mapped read-only; unmapped and closed when it goes away.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps
        // a terminal from becoming the controlling one; such paths then reach the S_ISREG check
        // and are turned down there.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            fail();
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            fail();
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = "not a regular file";
            return;
        }
        size_ = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file stays unmapped without an error; bytes()
        // is then empty and the ELF check rejects it silently.
        if (size_ == 0) return;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            fail();
            return;
        }
        data_ = static_cast<const std::uint8_t*>(p);
    }
    ~MappedFile() {
        if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::string& error() const { return error_; }
    std::span<const std::uint8_t> bytes() const {
        return data_ == nullptr ? std::span<const std::uint8_t>{} : std::span(data_, size_);
    }

private:
    // Has to run right after the failing call, before anything else can change errno.
    void fail() { error_ = std::strerror(errno); }

    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

// The 17 characters carry no terminating null, so a longer name or a plain message text matches as
// well; definesEntryPoint does the exact comparison.
bool containsMagic(std::span<const std::uint8_t> bytes) {
    const auto& m = PKCS11DllValidator::MAGIC_FUNCTION;
    return std::search(bytes.begin(), bytes.end(), m.begin(), m.end(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }) != bytes.end();
}

// Reads a T at offset, or fails when it does not fit in the file.
template <typename T>
bool readAt(std::span<const std::uint8_t> file, std::uint64_t offset, T& out) {
    // Subtracting from the size avoids the wraparound that offset + sizeof(T) could have. With 100
    // bytes and a 64-byte T, offset 36 fits and 37 does not.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    // Copied rather than cast, because the offset need not be aligned for T.
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

template <typename Ehdr, typename Shdr, typename Sym>
bool definesEntryPoint(std::span<const std::uint8_t> file) {
    Ehdr eh;
    if (!readAt(file, 0, eh) || eh.e_shentsize != sizeof(Shdr)) return false;
    constexpr std::string_view name(PKCS11DllValidator::MAGIC_FUNCTION.data(),
                                    PKCS11DllValidator::MAGIC_FUNCTION.size());
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr dynsym;
        if (!readAt(file, eh.e_shoff + std::uint64_t{i} * sizeof(Shdr), dynsym)) return false;
        if (dynsym.sh_type != SHT_DYNSYM) continue;
        Shdr strtab;
        // For a dynamic symbol section, sh_link is the index of the section that holds its names.
        if (dynsym.sh_link >= eh.e_shnum ||
            !readAt(file, eh.e_shoff + std::uint64_t{dynsym.sh_link} * sizeof(Shdr), strtab))
            return false;
        if (strtab.sh_offset > file.size() || file.size() - strtab.sh_offset < strtab.sh_size) return false;
        const auto strings = file.subspan(strtab.sh_offset, strtab.sh_size);
        const std::uint64_t count = dynsym.sh_size / sizeof(Sym);
        // Entry 0 is the reserved undefined symbol. A 72-byte table of 24-byte symbols gives count
        // 3, so entries 1 and 2 are read.
        for (std::uint64_t k = 1; k < count; ++k) {
            Sym sym;
            if (!readAt(file, dynsym.sh_offset + k * sizeof(Sym), sym)) return false;
            // SHN_UNDEF marks an import. The name offset is tested here because subspan below
            // requires it to lie within the strings.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.size()) continue;
            // The high four bits are the binding, the low four the type: 0x12 is binding 1
            // (STB_GLOBAL) and type 2 (STT_FUNC).
            const auto bind = sym.st_info >> 4;
            const auto type = sym.st_info & 0xf;
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            if (type != STT_FUNC && type != STT_GNU_IFUNC) continue;
            const auto rest = strings.subspan(sym.st_name);
            // The strict comparison leaves room for the terminator, which must follow at once: a
            // symbol named C_GetFunctionListX is refused.
            if (rest.size() > name.size() && std::memcmp(rest.data(), name.data(), name.size()) == 0 &&
                rest[name.size()] == 0)
                return true;
        }
    }
    return false;
}

// Only a library of this process's own kind could ever be loaded.
bool exportsEntryPoint(std::span<const std::uint8_t> file) {
    // The length test also makes the EI_DATA and EI_CLASS reads below valid.
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return false;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr unsigned char data = ELFDATA2LSB;
#else
    constexpr unsigned char data = ELFDATA2MSB;
#endif
    if (file[EI_DATA] != data) return false;
    if constexpr (sizeof(void*) == 8) {
        return file[EI_CLASS] == ELFCLASS64 && definesEntryPoint<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file);
    } else {
        return file[EI_CLASS] == ELFCLASS32 && definesEntryPoint<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
    }
}

}  // namespace

bool PKCS11DllValidator::isValidPKCS11Dll(const std::string& path) noexcept {
    try {
        MappedFile file(path);
        if (!file.error().empty()) {
            std::fprintf(stderr, "Erro ao ler o arquivo: %s (%s)\n", path.c_str(), file.error().c_str());
            return false;
        }
        const auto bytes = file.bytes();
        return exportsEntryPoint(bytes) && containsMagic(bytes);
    } catch (...) {
        return false;
    }
}

}  // namespace digitalsignatures::extension::pkcs11
