#pragma once
#include <exception>
#include <ios>
#include <istream>
#include <iterator>
#include <string>

#include "digitalsignatures/ExecutionException.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::util::detail {

// The rest of a stream as bytes; a stream that fails while read is an
// ExecutionException whose cause is the I/O failure.
inline std::string readAll(std::istream& in) {
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw platform::IoError("stream read failed");
    } catch (const std::ios_base::failure&) {
        throw ExecutionException(std::current_exception());
    } catch (const platform::IoError&) {
        throw ExecutionException(std::current_exception());
    }
    return bytes;
}

}  // namespace digitalsignatures::util::detail
