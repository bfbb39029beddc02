#pragma once
#include <vector>

#include "digitalsignatures/util/FileValidationResultSignature.hpp"

namespace digitalsignatures::util {

// The validation of a signature file: one entry per signer, in signer order.
class FileValidationResult {
public:
    const std::vector<FileValidationResultSignature>& getSignatures() const { return signatures_; }
    std::vector<FileValidationResultSignature>& getSignatures() { return signatures_; }
    void setSignatures(std::vector<FileValidationResultSignature> v) { signatures_ = std::move(v); }

private:
    std::vector<FileValidationResultSignature> signatures_;
};

}  // namespace digitalsignatures::util
