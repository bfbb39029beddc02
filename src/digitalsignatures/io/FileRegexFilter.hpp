/*
 * Makes the regex filter base constructible from an expression; an absent one keeps everything.
 */
#pragma once
#include "digitalsignatures/io/AbstractFileRegexFilter.hpp"

namespace digitalsignatures::io {

class FileRegexFilter : public AbstractFileRegexFilter {
public:
    explicit FileRegexFilter(std::optional<std::string> regex) { setFilter(std::move(regex)); }
};

}  // namespace digitalsignatures::io
