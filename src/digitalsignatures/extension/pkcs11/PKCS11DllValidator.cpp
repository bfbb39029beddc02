#include "digitalsignatures/extension/pkcs11/PKCS11DllValidator.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace digitalsignatures::extension::pkcs11 {

namespace {

constexpr std::string_view ENTRY_POINT(PKCS11DllValidator::MAGIC_FUNCTION.data(),
                                       PKCS11DllValidator::MAGIC_FUNCTION.size());

// A candidate read by pread alone: nothing is mapped, so checking hundreds of
// files on several threads costs no unmapping (and no flush of every CPU's
// address cache). The first block, which holds the ELF header and mostly the
// dynamic symbols' hash table, is read once and serves the reads inside it.
class ElfReader {
public:
    explicit ElfReader(const std::string& path) {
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
        size_ = static_cast<std::uint64_t>(st.st_size);
        const ssize_t n = readFully(0, head_.data(), std::min<std::uint64_t>(size_, head_.size()));
        if (n < 0) {
            fail();
            return;
        }
        headLength_ = static_cast<std::size_t>(n);
    }
    ~ElfReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    ElfReader(const ElfReader&) = delete;
    ElfReader& operator=(const ElfReader&) = delete;

    const std::string& error() const { return error_; }
    std::uint64_t size() const { return size_; }
    std::span<const std::uint8_t> head() const { return std::span(head_.data(), headLength_); }

    // `n` bytes at `offset`, or false when they are not all in the file.
    bool read(std::uint64_t offset, void* out, std::size_t n) const {
        if (offset > size_ || size_ - offset < n) return false;
        if (offset + n <= headLength_) {
            std::memcpy(out, head_.data() + offset, n);
            return true;
        }
        return readFully(offset, out, n) == static_cast<ssize_t>(n);
    }
    template <typename T>
    bool read(std::uint64_t offset, T& out) const {
        return read(offset, &out, sizeof(T));
    }

private:
    ssize_t readFully(std::uint64_t offset, void* out, std::size_t n) const {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd_, static_cast<char*>(out) + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return -1;
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }
    void fail() { error_ = std::strerror(errno); }

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::array<std::uint8_t, 4096> head_{};
    std::size_t headLength_ = 0;
    std::string error_;
};

std::uint32_t gnuHash(std::string_view name) {
    std::uint32_t h = 5381;
    for (unsigned char c : name) h = h * 33 + c;
    return h;
}

std::uint32_t sysvHash(std::string_view name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        h = (h << 4) + c;
        const std::uint32_t g = h & 0xf0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// The dynamic symbols of one table: its entries, their names and the
// tables that find a name without walking them all.
template <typename Shdr, typename Sym>
class DynamicSymbols {
public:
    DynamicSymbols(const ElfReader& file, const Shdr& symbols, const Shdr& strings)
        : file_(file), symbols_(symbols), strings_(strings), count_(symbols.sh_size / sizeof(Sym)) {}

    // Whether symbol `index` is the entry point, defined as a function.
    bool isEntryPoint(std::uint64_t index) const {
        Sym sym;
        if (index == 0 || index >= count_ || !file_.read(symbols_.sh_offset + index * sizeof(Sym), sym)) return false;
        if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings_.sh_size) return false;
        const auto bind = sym.st_info >> 4;
        const auto type = sym.st_info & 0xf;
        if (bind != STB_GLOBAL && bind != STB_WEAK) return false;
        if (type != STT_FUNC && type != STT_GNU_IFUNC) return false;
        if (strings_.sh_size - sym.st_name < ENTRY_POINT.size() + 1) return false;
        char name[ENTRY_POINT.size() + 1];
        return file_.read(strings_.sh_offset + sym.st_name, name, sizeof name) &&
               std::memcmp(name, ENTRY_POINT.data(), ENTRY_POINT.size()) == 0 && name[ENTRY_POINT.size()] == 0;
    }

    bool findByGnuHash(const Shdr& table) const {
        using Word = std::conditional_t<sizeof(Sym) == sizeof(Elf64_Sym), std::uint64_t, std::uint32_t>;
        constexpr std::uint32_t bits = sizeof(Word) * 8;
        std::uint32_t header[4];  // buckets, first hashed symbol, bloom words, bloom shift
        if (!file_.read(table.sh_offset, header)) return false;
        const auto [buckets, first, bloomWords, shift] = header;
        if (buckets == 0 || bloomWords == 0 || shift >= bits) return false;
        const std::uint32_t h = gnuHash(ENTRY_POINT);
        Word word;
        const std::uint64_t bloom = table.sh_offset + sizeof header;
        if (!file_.read(bloom + std::uint64_t{(h / bits) % bloomWords} * sizeof(Word), word)) return false;
        const Word mask = (Word{1} << (h % bits)) | (Word{1} << ((h >> shift) % bits));
        if ((word & mask) != mask) return false;
        const std::uint64_t bucketTable = bloom + std::uint64_t{bloomWords} * sizeof(Word);
        std::uint32_t index;
        if (!file_.read(bucketTable + std::uint64_t{h % buckets} * 4, index) || index < first) return false;
        const std::uint64_t chain = bucketTable + std::uint64_t{buckets} * 4;
        for (std::uint64_t k = index; k < count_; ++k) {
            std::uint32_t other;
            if (!file_.read(chain + (k - first) * 4, other)) return false;
            if ((other | 1) == (h | 1) && isEntryPoint(k)) return true;
            if (other & 1) return false;  // the end of this bucket's chain
        }
        return false;
    }

    bool findBySysvHash(const Shdr& table) const {
        std::uint32_t header[2];  // buckets, chain length
        if (!file_.read(table.sh_offset, header)) return false;
        const auto [buckets, chainLength] = header;
        if (buckets == 0) return false;
        std::uint32_t index;
        if (!file_.read(table.sh_offset + 8 + std::uint64_t{sysvHash(ENTRY_POINT) % buckets} * 4, index)) return false;
        const std::uint64_t chain = table.sh_offset + 8 + std::uint64_t{buckets} * 4;
        // Bounded, so that a chain looping back on itself ends.
        for (std::uint32_t step = 0; index != STN_UNDEF && index < chainLength && step < chainLength; ++step) {
            if (isEntryPoint(index)) return true;
            if (!file_.read(chain + std::uint64_t{index} * 4, index)) return false;
        }
        return false;
    }

    // A library without a hash table: its symbols read at once, then walked.
    bool findByWalking() const {
        std::vector<Sym> symbols(count_);
        if (!file_.read(symbols_.sh_offset, symbols.data(), symbols.size() * sizeof(Sym))) return false;
        for (std::uint64_t k = 1; k < count_; ++k) {
            const Sym& sym = symbols[k];
            if (sym.st_shndx != SHN_UNDEF && sym.st_name < strings_.sh_size && isEntryPoint(k)) return true;
        }
        return false;
    }

private:
    const ElfReader& file_;
    const Shdr& symbols_;
    const Shdr& strings_;
    std::uint64_t count_;
};

template <typename Ehdr, typename Shdr, typename Sym>
bool definesEntryPoint(const ElfReader& file) {
    Ehdr eh;
    if (!file.read(0, eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0) return false;
    std::vector<Shdr> sections(eh.e_shnum);
    if (!file.read(eh.e_shoff, sections.data(), sections.size() * sizeof(Shdr))) return false;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Shdr& symbols = sections[i];
        if (symbols.sh_type != SHT_DYNSYM) continue;
        if (symbols.sh_link >= sections.size()) return false;
        const Shdr& strings = sections[symbols.sh_link];
        const auto inFile = [&file](const Shdr& s) {
            return s.sh_offset <= file.size() && file.size() - s.sh_offset >= s.sh_size;
        };
        if (!inFile(strings) || !inFile(symbols)) return false;
        const DynamicSymbols<Shdr, Sym> table(file, symbols, strings);
        // The hash tables that the dynamic linker itself would use; a
        // library without one is walked.
        const Shdr* gnu = nullptr;
        const Shdr* sysv = nullptr;
        for (const Shdr& s : sections) {
            if (s.sh_link != i) continue;
            if (s.sh_type == SHT_GNU_HASH) gnu = &s;
            if (s.sh_type == SHT_HASH) sysv = &s;
        }
        if (gnu ? table.findByGnuHash(*gnu) : sysv ? table.findBySysvHash(*sysv) : table.findByWalking()) return true;
    }
    return false;
}

// Only a library of this process's own kind could ever be loaded. Anything
// else is rejected on its first bytes.
bool exportsEntryPoint(const ElfReader& file) {
    const auto head = file.head();
    if (head.size() < EI_NIDENT || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return false;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr unsigned char data = ELFDATA2LSB;
#else
    constexpr unsigned char data = ELFDATA2MSB;
#endif
    if (head[EI_DATA] != data) return false;
    if constexpr (sizeof(void*) == 8) {
        return head[EI_CLASS] == ELFCLASS64 && definesEntryPoint<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file);
    } else {
        return head[EI_CLASS] == ELFCLASS32 && definesEntryPoint<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
    }
}

}  // namespace

bool PKCS11DllValidator::isValidPKCS11Dll(const std::string& path) noexcept {
    try {
        const ElfReader file(path);
        if (!file.error().empty()) {
            std::fprintf(stderr, "Erro ao ler o arquivo: %s (%s)\n", path.c_str(), file.error().c_str());
            return false;
        }
        return exportsEntryPoint(file);
    } catch (...) {
        return false;
    }
}

}  // namespace digitalsignatures::extension::pkcs11
