#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <openssl/evp.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "digitalsignatures/extension/BlockedCommunicationException.hpp"
#include "platform/Exception.hpp"
#include "platform/PrivateFiles.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/keystore/KeyStore.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/Log.hpp"
#include "platform/codec/Hex.hpp"

namespace digitalsignatures::extension {

namespace {

struct LogState {
    std::mutex lock;
    std::optional<std::string> path;  // fixed by setUp(), else on first use
};

// A function-local static is built on first use, so logging works even before setUp() has run.
LogState& state() {
    static LogState s;
    return s;
}

// Set once on the main thread before any other thread exists.
int defaultOutFd = STDOUT_FILENO;
// Tells setUp() whether fd 1 is still the reply channel; duplicating it after the redirect would
// send replies into the log.
bool consoleRedirected = false;

std::string computeLogPath() {
    if (auto dir = platform::SystemProperties::get("talvor-dir")) return *dir + "/hostlog.txt";
    return platform::privateTempDir().string() + "/hostlog.txt";
}

// Uses localtime_r because the plain localtime shares one static buffer between threads. With a
// four-digit year the text is 19 characters, well inside the 32-byte buffer.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return std::string(text, n);
}

// A write may take only part of the buffer, on a pipe for example, so the loop advances by what
// was accepted. An interrupted call is retried, and any other error throws, possibly after some
// bytes have gone out.
void writeAll(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw platform::Exception(std::string("write failed: ") + std::strerror(errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Copies the stretches between breaks and replaces each CR or LF with two visible characters. For
// a, CR, LF, b it finds the CR at 1 and the LF at 2, appends an empty stretch between them, and
// ends with b: six characters in all.
void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find_first_of("\r\n", from);
        out.append(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return;
        out += text[at] == '\r' ? "\\r" : "\\n";
        from = at + 1;
    }
}

// Caller holds the log lock.
void appendLine(std::string_view message, bool escape) {
    LogState& s = state();
    // Reads the path directly rather than through logPath(), which would take the same
    // non-recursive lock again and deadlock.
    if (!s.path) s.path = computeLogPath();
    std::string line = timestamp();
    line.reserve(line.size() + message.size() + 4);
    line += ": ";
    if (escape) {
        appendEscaped(line, message);
    } else {
        line += message;
    }
    line += "\r\n";
    // Opens the file for each entry, so no descriptor stays open between entries. O_APPEND places
    // the bytes at the current end, even when the redirected console has written there in between.
    platform::UniqueFd fd = platform::openPrivate(*s.path, O_WRONLY | O_APPEND | O_CREAT);
    writeAll(fd.get(), line.data(), line.size());
}

// EVP_Digest reports the real digest length in size, and only those bytes are converted: 20 bytes
// give 40 digits for SHA-1, 32 give 64 for SHA-256.
std::string hexDigest(const EVP_MD* md, std::span<const std::uint8_t> data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1)
        throw platform::Exception("digest failed");
    return Utils::hexify({out, size});
}

// The last resort when the log itself fails, so a write failure here is dropped rather than
// reported further.
void toStderr(const std::string& text) noexcept {
    std::string line = text + "\n";
    try {
        writeAll(STDERR_FILENO, line.data(), line.size());
    } catch (...) {
    }
}

// Reads up to `size` bytes; fewer only when the input ends.
std::size_t readFully(int fd, std::uint8_t* p, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, p + got, size - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw platform::Exception(std::string("read failed: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

void Utils::setUp() {
    // Until the console is redirected, fd 1 is still the real output.
    if (!consoleRedirected) {
        // Asks for a descriptor of 3 or above, so the copy never lands on a standard stream, and
        // close-on-exec keeps it out of programs the host starts.
        int saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved < 0) throw platform::Exception(std::string("cannot keep standard output: ") + std::strerror(errno));
        // On a repeated call the earlier copy is closed, but never fd 1 itself, which is the
        // initial value.
        if (defaultOutFd != STDOUT_FILENO) ::close(defaultOutFd);
        defaultOutFd = saved;
    }
    std::string path = computeLogPath();
    // The returned descriptor is dropped at once; the call only creates the file, and fails here,
    // before the path is stored, if that is impossible.
    platform::openPrivate(path, O_WRONLY | O_APPEND | O_CREAT);
    std::lock_guard guard(state().lock);
    state().path = std::move(path);
}

void Utils::redirectConsole() {
    // Text still buffered must leave through the old fd 1; flushed after dup2 it would land in the
    // log.
    std::fflush(stdout);
    platform::UniqueFd log = platform::openPrivate(logPath(), O_WRONLY | O_APPEND | O_CREAT);
    // dup2 gives fd 1 its own reference to the open file, so closing log at the end of this
    // function leaves the redirection in place.
    if (::dup2(log.get(), STDOUT_FILENO) < 0)
        throw platform::Exception(std::string("cannot redirect standard output: ") + std::strerror(errno));
    consoleRedirected = true;
    // Every console write reaches the file at once, as the log lines do.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The library's diagnostic lines become host log lines.
    platform::log::setSink(&Utils::log);
}

namespace {

// Tries the entry, then standard error plus a short error line in the log, then standard error
// alone. The lock is held throughout, so nothing called from here may call log() or logPath() on
// the same thread: the mutex is not recursive.
void writeEntry(std::string_view message, bool escape) noexcept {
    try {
        std::lock_guard guard(state().lock);
        try {
            appendLine(message, escape);
        } catch (...) {
            std::exception_ptr first = std::current_exception();
            toStderr(Utils::describe(first));
            try {
                appendLine("ERROR ==> Method (log)" + platform::messageOf(first), true);
            } catch (...) {
                toStderr(Utils::describe(std::current_exception()));
            }
        }
    } catch (...) {
        // Only the lock or an allocation can get here; the caller goes on.
    }
}

}  // namespace

void Utils::log(std::string_view message) noexcept { writeEntry(message, true); }

void Utils::logText(std::string_view text) noexcept { writeEntry(text, false); }

// Written unescaped because describe() separates causes with real line breaks and has already
// escaped those inside each message. Building that text can throw, hence the try around it.
void Utils::logTrace(const std::exception_ptr& e) noexcept {
    try {
        writeEntry(describe(e), false);
    } catch (...) {
    }
}

std::string Utils::escapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::string Utils::readMessage(int fd) {
    std::array<std::uint8_t, 4> head{};
    readFully(fd, head.data(), head.size());  // missing bytes stay zero
    // The checks below run in order before the payload is allocated. A header cut short can still
    // give a positive size: a lone byte 05 reads as 5, and the missing payload then raises the
    // end-of-input failure.
    const std::int32_t size = getInt(head);
    log("The size is " + std::to_string(size));
    if (size == 0) throw BlockedCommunicationException();
    if (size < 0) throw platform::Exception("Invalid message size: " + std::to_string(size));
    if (size > MAX_MESSAGE_SIZE)
        throw platform::Exception("Message size " + std::to_string(size) + " above the limit of " +
                                  std::to_string(MAX_MESSAGE_SIZE));
    std::string payload(static_cast<std::size_t>(size), '\0');
    std::size_t got = readFully(fd, reinterpret_cast<std::uint8_t*>(payload.data()), payload.size());
    if (got < payload.size())
        throw platform::Exception("End of input after " + std::to_string(got) + " of " +
                                  std::to_string(size) + " message bytes");
    // Well-formed text is returned as read, without a copy.
    if (validUtf8Prefix(payload) == payload.size()) return payload;
    return decodeUtf8(payload);
}

std::string Utils::frame(std::string_view text) {
    // The header holds a signed 32-bit length, so a larger text would wrap to a wrong or negative
    // size.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("message too long to frame");
    auto head = getBytes(static_cast<std::int32_t>(text.size()));
    std::string out(head.begin(), head.end());
    out += text;
    return out;
}

void Utils::sendMessage(std::string_view text) {
    // Framing sits outside the try: a text too long to frame reaches the caller before any byte is
    // sent, while a failed write is swallowed and the reply is logged all the same.
    std::string bytes = frame(text);
    try {
        writeAll(defaultOutFd, bytes.data(), bytes.size());
    } catch (...) {
        // The browser has gone; the next read shows the end of input.
    }
    log("mandou: " + std::string(text));
}

// Shifts fix the byte order whatever the machine's own is. For 300, which is 0x012C, the bytes are
// 2C 01 00 00.
std::array<std::uint8_t, 4> Utils::getBytes(std::int32_t n) noexcept {
    auto u = static_cast<std::uint32_t>(n);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>((u >> 8) & 0xFF),
            static_cast<std::uint8_t>((u >> 16) & 0xFF), static_cast<std::uint8_t>((u >> 24) & 0xFF)};
}

std::int32_t Utils::getInt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) throw std::out_of_range("Index 3 out of bounds for length " + std::to_string(bytes.size()));
    // Widening to unsigned before shifting keeps a top byte of 0x80 or more from overflowing a
    // signed int. Four FF bytes become -1, which readMessage() refuses.
    std::uint32_t u = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                      std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(u);
}

std::string Utils::hexify(std::span<const std::uint8_t> bytes) { return platform::hex::encode(bytes); }

std::string Utils::stringHexa(std::span<const std::uint8_t> bytes) { return hexify(bytes); }

std::string Utils::getThumbPrint(const platform::X509Certificate& certificate) {
    return hexDigest(EVP_sha1(), certificate.der());
}

std::string Utils::getPublicKey(const platform::KeyStore& store, std::string_view thumbprint, bool hashed) {
    try {
        std::string result;
        for (const std::string& alias : store.aliases()) {
            auto certificate = store.getCertificate(alias);
            // The comparison is exact, so the thumbprint must be given as 40 lower-case hex digits
            // without separators. Aliases without a certificate are skipped.
            if (!certificate || getThumbPrint(*certificate) != thumbprint) continue;
            const std::string body =
                platform::base64::encode(certificate->getPublicKeyEncoded(), platform::base64::Layout::Standard);
            std::string pem = "-----BEGIN PUBLIC KEY-----\n";
            // Cuts the Base64 into lines of 64. A body of 392 characters gives six full lines,
            // each with its break, and a last line of 8 that takes its break from the footer.
            for (std::size_t at = 0; at < body.size(); at += 64) {
                pem.append(body, at, 64);
                if (at + 64 <= body.size()) pem += '\n';
            }
            pem += "\n-----END PUBLIC KEY-----\n";
            logText(pem);
            result = std::move(pem);
        }
        if (!hashed) return result;
        // With hashed set, no match still returns 64 digits, the digest of an empty text, whereas
        // a failure returns an empty string.
        return hexDigest(EVP_sha256(), {reinterpret_cast<const std::uint8_t*>(result.data()), result.size()});
    } catch (...) {
        log("ERROR ==> Method (getPublicKey)" + platform::messageOf(std::current_exception()));
        toStderr(describe(std::current_exception()));
        return {};
    }
}

std::size_t Utils::validUtf8Prefix(std::string_view in) noexcept { return platform::utf8::validPrefix(in); }

std::string Utils::decodeUtf8(std::string_view in) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t i = validUtf8Prefix(in);
    if (i == in.size()) return std::string(in);
    std::string out;
    out.reserve(in.size());
    out.append(in.substr(0, i));
    while (i < in.size()) {
        const std::ptrdiff_t len = platform::utf8::sequenceAt(p, in.size(), i);
        if (len > 0) {
            out.append(in.substr(i, static_cast<std::size_t>(len)));
            i += static_cast<std::size_t>(len);
        } else {
            out += REPLACEMENT;
            i += static_cast<std::size_t>(-len);
        }
    }
    return out;
}

std::string Utils::describe(const std::exception_ptr& e) {
    std::string out;
    std::exception_ptr current = e;
    // The cap of 16 ends a chain whose causes loop back; a null pointer gives an empty text. Only
    // a platform::Exception leads on to a cause, and any other type ends the chain.
    for (int depth = 0; current && depth < 16; ++depth) {
        if (depth > 0) out += "\nCaused by: ";
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const platform::Exception& ex) {
            appendEscaped(out, platform::messageOf(ex));
            next = ex.cause();
        } catch (const std::exception& ex) {
            appendEscaped(out, ex.what());
        } catch (...) {
            out += "unknown failure";
        }
        current = next;
    }
    return out;
}

std::filesystem::path Utils::logPath() {
    std::lock_guard guard(state().lock);
    if (!state().path) state().path = computeLogPath();
    return *state().path;
}

int Utils::defaultOut() noexcept { return defaultOutFd; }

}  // namespace digitalsignatures::extension
