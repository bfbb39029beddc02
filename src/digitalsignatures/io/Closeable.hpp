#pragma once

namespace digitalsignatures::io {

// A stream of this package that can be closed; closing twice does no harm.
class Closeable {
public:
    virtual ~Closeable() = default;
    virtual void close() = 0;
};

}  // namespace digitalsignatures::io
