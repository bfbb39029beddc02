/*
 * Runs the `openssl ts` command line as a time-stamping authority, query maker and verifier for
 * tests. The OpensslTsa constructor writes a configuration and its side files once, and later
 * replies and text dumps read that same configuration. Bytes travel to and from openssl through
 * files. The text openssl prints is split into fields by parseTsReplyText, while tsPrintedNumber
 * and tsPrintedTime put a test's own values into the printed form.
 */
#include "support/OpensslTs.hpp"

#include <atomic>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "support/IcpPki.hpp"

namespace testenv {

namespace {

std::string quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        // Inside single quotes the shell has no escape, so a quote closes the string, adds an
        // escaped quote and reopens it: a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// One DER header at `at`: the content's offset and length.
std::pair<std::size_t, std::size_t> derHeader(const TsBytes& der, std::size_t at) {
    if (at + 2 > der.size()) throw std::runtime_error("a DER element is cut short");
    std::size_t length = der[at + 1], offset = at + 2;
    // With the high bit set, the low seven bits say how many length bytes follow: 30 82 01 0A
    // gives length 266 and content offset 4. A count of 0, the indefinite form, is refused, as is
    // one above 4.
    if (length & 0x80) {
        const std::size_t count = length & 0x7f;
        if (count == 0 || count > 4 || offset + count > der.size()) throw std::runtime_error("a DER length is malformed");
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | der[offset++];
    }
    if (offset + length > der.size()) throw std::runtime_error("a DER element is cut short");
    return {offset, length};
}

// The TimeStampReq without its certReq BOOLEAN.
TsBytes withoutCertReq(const TsBytes& query) {
    const auto [start, length] = derHeader(query, 0);
    TsBytes content;
    for (std::size_t at = start; at < start + length;) {
        const auto [offset, size] = derHeader(query, at);
        // Tag 0x01 is BOOLEAN. Only direct children of the outer SEQUENCE are tested; the others
        // are copied whole with their headers, so a BOOLEAN nested inside one survives. certReq
        // defaults to FALSE when absent, which asks for a reply without certificates.
        if (query[at] != 0x01) content.insert(content.end(), query.begin() + at, query.begin() + offset + size);
        at = offset + size;
    }
    // The outer header is built anew because the content has shrunk: dropping 01 01 FF from 59
    // bytes leaves 56, so it becomes 30 38. Content of 300 bytes gets 30 82 01 2C.
    TsBytes out = {0x30};
    if (content.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(content.size()));
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(content.size() >> 8), static_cast<std::uint8_t>(content.size())});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

}  // namespace

// Digits are printed in whole bytes, so an odd count gets a leading zero: "abc" becomes "0x0ABC".
std::string tsPrintedNumber(std::string hexDigits) {
    for (auto& c : hexDigits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (hexDigits.size() % 2) hexDigits = "0" + hexDigits;
    return "0x" + hexDigits;
}

std::string tsPrintedTime(std::chrono::sys_time<std::chrono::milliseconds> when) {
    // Fractions of a second are dropped by rounding down, so 09:07:02.900 prints as 09:07:02.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    // %e pads a one-digit day with a space, as in "Mar  5 09:07:02 2024 GMT"; a zero there would
    // break a text comparison with openssl's output.
    std::strftime(text, sizeof text, "%b %e %H:%M:%S %Y GMT", &tm);
    return text;
}

TsBytes tsBytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string tsTextOf(const TsBytes& bytes) { return {bytes.begin(), bytes.end()}; }

OpensslTsa::OpensslTsa(OpensslTsaOptions options) : options_(std::move(options)) {
    // A caller's own folder must hold issuing.pem and the named certificate's .key, just as the
    // made one does.
    pki_ = options_.folder.empty() ? icpTsa(options_.certificate, "critical,timeStamping", options_.selfSigned)
                                   : options_.folder;
    // openssl reads this file for the next serial number and writes it back with every reply, so
    // it is state shared by all replies of this object.
    writeFile(dir_ / "serial", "01\n");
    writeFile(dir_ / "chain.pem", readFile(pki_ / "issuing.pem"));
    std::string config = "[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\n";
    config += "serial = " + (dir_ / "serial").string() + "\n";
    config += "signer_cert = " + certificate().string() + "\n";
    config += "signer_key = " + (pki_ / (options_.certificate + ".key")).string() + "\n";
    config += "signer_digest = " + options_.signerDigest + "\n";
    config += "default_policy = " + options_.policy + "\n";
    if (!options_.otherPolicies.empty()) config += "other_policies = " + options_.otherPolicies + "\n";
    config += "digests = " + options_.digests + "\n";
    config += "ess_cert_id_alg = " + options_.essCertIdAlg + "\n";
    // Without a `certs` line, a query that asks for certificates gets just the signer's; with it,
    // the issuing certificate comes along.
    if (options_.sends == OpensslTsaOptions::Sends::Chain) config += "certs = " + (dir_ / "chain.pem").string() + "\n";
    config += "accuracy = secs:1\nordering = no\ntsa_name = no\ness_cert_id_chain = no\n";
    writeFile(dir_ / "tsa.cnf", config);
}

TsBytes OpensslTsa::reply(const TsBytes& query) const {
    // One file per call: tests may ask from several threads.
    static std::atomic<int> counter{0};
    const std::string id = std::to_string(counter++);
    const auto in = dir_ / ("q" + id + ".tsq");
    const auto out = dir_ / ("r" + id + ".tsr");
    // Sends::Nothing is played by altering the query, not the configuration: openssl leaves the
    // certificates out when certReq is not set.
    writeFile(in, tsTextOf(options_.sends == OpensslTsaOptions::Sends::Nothing ? withoutCertReq(query) : query));
    auto r = run("openssl ts -reply -config " + quoted(dir_ / "tsa.cnf") + " -queryfile " + quoted(in) + " -out " +
                 quoted(out) + " 2>&1");
    if (r.status != 0) throw std::runtime_error("openssl ts -reply failed: " + r.output);
    return tsBytesOf(readFile(out));
}

std::string OpensslTsa::text(const TsBytes& reply) const {
    static std::atomic<int> counter{0};
    const auto in = dir_ / ("t" + std::to_string(counter++) + ".tsr");
    writeFile(in, tsTextOf(reply));
    // With `-in`, openssl prints an existing reply and signs nothing new.
    auto r = run("openssl ts -reply -config " + quoted(dir_ / "tsa.cnf") + " -in " + quoted(in) + " -text 2>&1");
    if (r.status != 0) throw std::runtime_error("openssl ts -reply -text failed: " + r.output);
    return r.output;
}

TsBytes opensslTsQuery(const std::string& data, const std::string& options) {
    TempDir dir;
    writeFile(dir / "data.bin", data);
    // `options` goes in unquoted so that it can hold several arguments; the caller quotes whatever
    // the shell would split.
    auto r = run("openssl ts -query -data " + quoted(dir / "data.bin") + " " + options + " -out " +
                 quoted(dir / "q.tsq") + " 2>&1");
    if (r.status != 0) throw std::runtime_error("openssl ts -query failed: " + r.output);
    return tsBytesOf(readFile(dir / "q.tsq"));
}

std::string opensslTsQueryText(const TsBytes& query) {
    TempDir dir;
    writeFile(dir / "q.tsq", tsTextOf(query));
    auto r = run("openssl ts -query -in " + quoted(dir / "q.tsq") + " -text 2>&1");
    if (r.status != 0) throw std::runtime_error("openssl ts -query -text failed: " + r.output);
    return r.output;
}

// A failed verification is returned, not thrown, so a test can expect either outcome and look at
// the message. `options` must name what to check against, and needs -token_in when the bytes are a
// bare token.
CommandResult opensslTsVerify(const TsBytes& replyOrToken, const std::string& options) {
    TempDir dir;
    writeFile(dir / "in.der", tsTextOf(replyOrToken));
    return run("openssl ts -verify -in " + quoted(dir / "in.der") + " " + options + " 2>&1");
}

TsReplyText parseTsReplyText(const std::string& text) {
    TsReplyText out;
    std::size_t pos = 0;
    bool inHash = false;
    auto field = [](const std::string& line, const std::string& name, std::string& into) {
        // The name must stand at the very start of the line; a field that is not found stays
        // empty.
        if (line.rfind(name, 0) != 0) return false;
        into = line.substr(name.size());
        return true;
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Dump lines are indented and have " - " after the offset. The first line of another shape
        // ends the hash and is then tried as a field.
        if (inHash && line.find(" - ") != std::string::npos && line.rfind("    ", 0) == 0) {
            // A dump line shows up to 16 bytes of three characters each, two digits and a
            // separator. Stopping at 48 keeps out the character column, whose letters could pass
            // for hex digits.
            const std::string hex = line.substr(line.find(" - ") + 3, 48);
            for (std::size_t i = 0; i + 1 < hex.size(); ++i) {
                if (std::isxdigit(static_cast<unsigned char>(hex[i])) && std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
                    out.hash.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                    // Steps over the second digit, so "3a 5f" yields 3a and 5f.
                    ++i;
                }
            }
            continue;
        }
        inHash = line == "Message data:";
        // The || chain stops at the first name that matches, so a line fills at most one field.
        field(line, "Status: ", out.status) || field(line, "Failure info: ", out.failureInfo) ||
            field(line, "Policy OID: ", out.policy) || field(line, "Hash Algorithm: ", out.hashAlgorithm) ||
            field(line, "Serial number: ", out.serial) || field(line, "Time stamp: ", out.time) ||
            field(line, "Nonce: ", out.nonce);
    }
    return out;
}

}  // namespace testenv
