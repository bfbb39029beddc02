/*
 * Closes the wrapped stream after flushing, whatever closable kind it turns out to be.
 */
#include "digitalsignatures/io/DelegateOutputStream.hpp"

#include <fstream>

namespace digitalsignatures::io {

void DelegateOutputStream::close() {
    flush();
    // std::ostream has no close(), so a cast finds the kinds that do.
    if (auto* closeable = dynamic_cast<Closeable*>(&target_)) {
        closeable->close();
    } else if (auto* file = dynamic_cast<std::ofstream*>(&target_)) {
        file->close();
    } else if (auto* both = dynamic_cast<std::fstream*>(&target_)) {
        both->close();
    }
    if (target_.fail()) setstate(std::ios_base::badbit);  // a failed close is not a quiet success
}

}  // namespace digitalsignatures::io
