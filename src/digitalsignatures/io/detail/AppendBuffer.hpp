#pragma once
#include <streambuf>
#include <string>

namespace digitalsignatures::io::detail {

// An output buffer that appends to a growing string; once closed it refuses
// writes, so the owning stream goes bad.
class AppendBuffer : public std::streambuf {
public:
    const std::string& data() const noexcept { return data_; }
    void close() noexcept { closed_ = true; }
    bool closed() const noexcept { return closed_; }

protected:
    int_type overflow(int_type c) override {
        if (closed_) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) data_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (closed_) return 0;
        data_.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string data_;
    bool closed_ = false;
};

}  // namespace digitalsignatures::io::detail
