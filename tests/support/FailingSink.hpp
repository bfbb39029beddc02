#pragma once
// Output streams that fail as real sinks do, for what a writer must notice:
// a sink that fills after `room` bytes (its overflow refused, as a full
// disk refuses a write), one that takes every byte into its buffer and fails
// only at the flush (as a small write into a full disk shows only at
// close), and one whose buffer throws.
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace testenv {

enum class SinkFailure { Overflow, Sync, Throws };

inline const char* nameOf(SinkFailure failure) {
    switch (failure) {
        case SinkFailure::Overflow: return "Overflow";
        case SinkFailure::Sync: return "Sync";
        case SinkFailure::Throws: return "Throws";
    }
    return "?";
}

inline constexpr SinkFailure kSinkFailures[] = {SinkFailure::Overflow, SinkFailure::Sync, SinkFailure::Throws};

class FailingSinkBuf : public std::streambuf {
public:
    explicit FailingSinkBuf(SinkFailure failure, std::size_t room = 16) : failure_(failure), room_(room) {
        if (failure_ == SinkFailure::Sync) {
            buffer_.resize(1 << 20);
            setp(buffer_.data(), buffer_.data() + buffer_.size());
        }
    }
    // What reached the sink for good (nothing once it failed).
    const std::string& delivered() const { return delivered_; }

protected:
    int_type overflow(int_type c) override {
        if (failure_ == SinkFailure::Throws) throw std::runtime_error("the sink is gone");
        if (failure_ == SinkFailure::Sync || delivered_.size() >= room_) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) delivered_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    int sync() override { return failure_ == SinkFailure::Sync ? -1 : 0; }

private:
    SinkFailure failure_;
    std::size_t room_;
    std::vector<char> buffer_;
    std::string delivered_;
};

struct FailingSink {
    explicit FailingSink(SinkFailure failure, std::size_t room = 16) : buf(failure, room), out(&buf) {}
    FailingSinkBuf buf;
    std::ostream out;
};

}  // namespace testenv
