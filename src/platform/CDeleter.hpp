#pragma once
// The deleter of std::unique_ptr for a C library's handle: CDeleter<free_fn>.

namespace platform {

template <auto Free>
struct CDeleter {
    template <typename T>
    void operator()(T* p) const noexcept { Free(p); }
};

}  // namespace platform
