/*
 * Answers an OCSP request by writing it to a file, running openssl ocsp over it once and reading
 * the reply file back. Each call works in a temporary folder of its own, so calls do not share
 * request or reply files.
 */
#include "support/OpensslOcsp.hpp"

#include <stdexcept>

#include "support/TestEnv.hpp"

namespace testenv {

namespace {

std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::vector<std::uint8_t> OpensslOcspResponder::respond(const std::vector<std::uint8_t>& request) const {
    TempDir dir;
    writeFile(dir / "request.der", std::string(request.begin(), request.end()));
    std::string command = "openssl ocsp -index " + quoted(index) + " -CA " + quoted(ca) + " -rsigner " +
                          quoted(signer) + " -rkey " + quoted(signerKey) + " -reqin " + quoted(dir / "request.der") +
                          " -respout " + quoted(dir / "reply.der");
    if (validMinutes) command += " -nmin " + std::to_string(*validMinutes);
    // Added without quotes so that the shell splits the text into separate options; a value
    // containing spaces must bring its own quotes.
    if (!options.empty()) command += " " + options;
    // Error output is merged in so that the exception below can show why openssl failed.
    const auto r = run(command + " 2>&1");
    if (r.status != 0) throw std::runtime_error("openssl ocsp failed: " + r.output);
    const std::string reply = readFile(dir / "reply.der");
    return {reply.begin(), reply.end()};
}

}  // namespace testenv
