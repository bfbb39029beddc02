/*
 * Puts a plain digester inside a Base64 one at construction, so that encode only hands the
 * password on and gets the finished text back.
 */
#include "digitalsignatures/util/DigesterPasswordEncoder.hpp"

#include <memory>

#include "digitalsignatures/digest/Base64Digester.hpp"
#include "digitalsignatures/digest/BasicDigester.hpp"

namespace digitalsignatures::util {

DigesterPasswordEncoder::DigesterPasswordEncoder(digest::DigestType type)
    : digester_(std::make_shared<digest::Base64Digester>(std::make_shared<digest::BasicDigester>(type))) {}

std::string DigesterPasswordEncoder::encode(std::string_view password) const {
    return digester_.digestAsString(password);
}

}  // namespace digitalsignatures::util
