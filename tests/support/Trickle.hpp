#pragma once
// An input stream that hands out its text one byte per read, as a slow pipe
// or socket does, and never says how much is available.
#include <istream>
#include <streambuf>
#include <string>

namespace testenv {

class TrickleBuf : public std::streambuf {
public:
    explicit TrickleBuf(std::string data) : data_(std::move(data)) {}

protected:
    int_type underflow() override {
        if (pos_ >= data_.size()) return traits_type::eof();
        current_ = data_[pos_++];
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
    char current_ = 0;
};

struct Trickle {
    explicit Trickle(const std::string& data) : buf(data), in(&buf) {}
    TrickleBuf buf;
    std::istream in;
};

}  // namespace testenv
