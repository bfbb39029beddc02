#pragma once
// Typed data over a byte array. Streams read the array where it lies: data
// shared in by the caller is not copied, and what the caller changes in it
// later is what later streams deliver.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataSource.hpp"

namespace utils {

class ByteArrayDataSource : public platform::DataSource {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Reads `in` to its end; the stream is left open. A read failure leaves
    // no data (getInputStream then fails) and is not reported here.
    ByteArrayDataSource(std::istream& in, std::string type);
    // The text's characters in ISO-8859-1; those it has no byte for become '?'.
    ByteArrayDataSource(std::string_view data, std::string type);
    ByteArrayDataSource(Bytes data, std::string type);
    ByteArrayDataSource(std::shared_ptr<const Bytes> data, std::string type);

    std::string getContentType() const override { return type_; }
    // IoError "no data" when there is none.
    std::unique_ptr<std::istream> getInputStream() const override;
    std::string getName() const override { return std::string(NAME); }
    // Always IoError "cannot do this".
    std::unique_ptr<std::ostream> getOutputStream() override;

    static constexpr std::string_view NAME = "dummy";

private:
    std::shared_ptr<const Bytes> data_;
    std::string type_;
};

}  // namespace utils
