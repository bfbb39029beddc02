#pragma once
#include <cstddef>
#include <optional>
#include <string>

// The parts the reports of both versions of the policy list share.
namespace digitalsignatures::sign::policy::listtext {

inline constexpr const char* kSeparator = "===================================================";

// The separator, the next-update line and the count line, then the
// separator without a line end.
std::string header(const std::string& nextUpdate, std::size_t count);
// The status line of an entry (and its revocation-date line when it has one).
std::string status(const std::optional<std::string>& revocationDate);

}  // namespace digitalsignatures::sign::policy::listtext
