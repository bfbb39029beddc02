#pragma once
#include <cstddef>

namespace platform::detail {

// One file compiled into the program; the generated table ends with a null name.
struct ResourceEntry {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const ResourceEntry kResources[];

}  // namespace platform::detail
