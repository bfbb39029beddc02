#include "support/SmallTmpfs.hpp"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <fstream>
#include <stdexcept>

namespace testenv {

std::unique_ptr<SmallTmpfs> SmallTmpfs::mount(std::size_t bytes) {
    std::unique_ptr<SmallTmpfs> fs(new SmallTmpfs());
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", fs->path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return nullptr;
    return fs;
}

SmallTmpfs::~SmallTmpfs() { ::umount2(path().c_str(), MNT_DETACH); }

std::size_t SmallTmpfs::available() const {
    struct statvfs st {};
    if (::statvfs(path().c_str(), &st) != 0) throw std::runtime_error("statvfs " + path().string());
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

void SmallTmpfs::fill(std::size_t left) const {
    const std::size_t room = available();
    if (room <= left) return;
    std::ofstream filler(path() / "filler", std::ios::binary | std::ios::app);
    filler << std::string(room - left, 'f');
    filler.close();  // a filler that does not fit all the better
}

}  // namespace testenv
