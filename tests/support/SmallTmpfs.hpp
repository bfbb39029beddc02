#pragma once
// A tiny tmpfs, as a disk that fills: mounted on a fresh folder and
// unmounted with the object. Mounting needs root (CAP_SYS_ADMIN); where it
// is refused, mount() gives nothing and the test skips.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "support/TestEnv.hpp"

namespace testenv {

class SmallTmpfs {
public:
    static std::unique_ptr<SmallTmpfs> mount(std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    // Takes the free room down to at most `left` bytes (tmpfs counts whole
    // pages, so a little less may remain) with a filler file.
    void fill(std::size_t left) const;
    std::size_t available() const;

private:
    SmallTmpfs() = default;
    TempDir dir_;
};

}  // namespace testenv
