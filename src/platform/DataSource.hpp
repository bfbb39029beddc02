#pragma once
// Typed data: a content type, a name, and streams to read or write it. A
// kind that cannot give a stream fails with IoError.
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "platform/IoError.hpp"

namespace platform {

class DataSource {
public:
    virtual ~DataSource() = default;

    virtual std::string getContentType() const = 0;
    // A new stream over the data from its first byte.
    virtual std::unique_ptr<std::istream> getInputStream() const = 0;
    virtual std::string getName() const = 0;
    virtual std::unique_ptr<std::ostream> getOutputStream() = 0;

protected:
    DataSource() = default;
    DataSource(const DataSource&) = default;
    DataSource& operator=(const DataSource&) = default;
};

}  // namespace platform
