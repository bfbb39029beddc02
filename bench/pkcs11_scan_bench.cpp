// The module scan of the machine's library folders: the walk, and the check
// of every candidate (read without loading), both on the scanner's thread
// pools. Floors, on one thread: a std::filesystem walk of the same folders,
// and reading each candidate's ELF header. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11DllScanner.hpp"

using digitalsignatures::extension::pkcs11::PKCS11DllScanner;

namespace {

namespace fs = std::filesystem;

void BM_ListCandidates(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) found = PKCS11DllScanner::listDllPaths().size();
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_ListCandidates)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread, no symbolic links followed, unreadable folders skipped.
void BM_RecursiveDirectoryWalk(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> files;
        for (const char* root : {"/usr/lib", "/usr/local/lib", "/opt"}) {
            std::error_code ec;
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                const std::string path = it->path().string();
                if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0 && !it->is_directory(ec))
                    files.push_back(path);
            }
        }
        found = files.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_RecursiveDirectoryWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckCandidates(benchmark::State& state) {
    const auto candidates = PKCS11DllScanner::listDllPaths();
    std::size_t accepted = 0;
    for (auto _ : state) accepted = PKCS11DllScanner::filterDllPaths(candidates).size();
    state.counters["candidates"] = static_cast<double>(candidates.size());
    state.counters["modules"] = static_cast<double>(accepted);
}
BENCHMARK(BM_CheckCandidates)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each candidate opened and its ELF header read, one thread: the least any
// check of the files does.
void BM_ReadElfHeaders(benchmark::State& state) {
    const auto candidates = PKCS11DllScanner::listDllPaths();
    std::size_t elf = 0;
    for (auto _ : state) {
        elf = 0;
        for (const auto& path : candidates) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            Elf64_Ehdr header{};
            if (::read(fd, &header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
                std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0)
                ++elf;
            ::close(fd);
        }
    }
    state.counters["candidates"] = static_cast<double>(candidates.size());
    state.counters["ELF"] = static_cast<double>(elf);
}
BENCHMARK(BM_ReadElfHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_ListCandidates/real_time", "BM_RecursiveDirectoryWalk/real_time",
                        "module candidates listed / one recursive_directory_iterator walk");
    reporter.printRatio("BM_CheckCandidates/real_time", "BM_ReadElfHeaders/real_time",
                        "candidates checked / each one's ELF header read, one thread");
    benchmark::Shutdown();
    return 0;
}
