#pragma once
#include <string>
#include <vector>

#include "digitalsignatures/io/AbstractFileRegexFilter.hpp"

namespace digitalsignatures::io {

// Keeps folders and the names that end in one of the extensions, letters in
// any case: for pdf and p7s the expression is \.([pP][dD][fF]|[pP][77][sS])\z.
class FileExtensionFilter : public AbstractFileRegexFilter {
public:
    explicit FileExtensionFilter(const std::vector<std::string>& extensions);
};

}  // namespace digitalsignatures::io
