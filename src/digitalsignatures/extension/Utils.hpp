#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class KeyStore;
class X509Certificate;
}  // namespace platform

namespace digitalsignatures::extension {

// The host's two channels: length-framed JSON to the extension, and the host
// log that every part of the host writes to.
class Utils {
public:
    Utils() = delete;

    // Frames above this are refused unread, so a bad length never allocates.
    static constexpr std::int32_t MAX_MESSAGE_SIZE = 64 * 1024 * 1024;

    // The check mark as the log has always stored it: the UTF-8 of the three
    // cp1252 characters its bytes were once mis-read as.
    static constexpr std::string_view CHECK = "\xC3\xA2\xC5\x93\xE2\x80\x9C";

    // Runs once before any other host code: keeps the real standard output
    // (DEFAULT_OUT) for replies, fixes the log path (the "talvor-dir"
    // property, else the private temp folder, + "/hostlog.txt") and creates
    // the log file. Throws platform::Exception when the file cannot be made.
    static void setUp();

    // Sends every later write to fd 1 (stdout, std::cout) into the log,
    // appended, and the library's diagnostic lines through log(); replies
    // keep going to DEFAULT_OUT. Call after setUp().
    static void redirectConsole();

    // One line "yyyy/MM/dd HH:mm:ss: message\r\n", appended with one write
    // under a process-wide lock. A CR or LF in the message is written as
    // "\r" or "\n", so what a message carries (page input) never starts a
    // line of its own. Never fails towards its caller.
    static void log(std::string_view message) noexcept;
    // One entry of several lines, written as given: only for texts the host
    // builds itself from lines that hold no break (the extra configuration,
    // PEM text).
    static void logText(std::string_view text) noexcept;
    // The failure and its causes as one entry (describe()), in place of a
    // stack trace.
    static void logTrace(const std::exception_ptr& e) noexcept;
    // `text` with CR and LF written as "\r" and "\n".
    static std::string escapeLineBreaks(std::string_view text);

    // Reads one frame from `fd` and returns its payload as UTF-8, malformed
    // sequences replaced by U+FFFD. Throws BlockedCommunicationException for
    // length zero (and for input that ends before the length), and
    // platform::Exception for a bad length, a read failure or input that ends
    // inside the payload.
    static std::string readMessage(int fd);

    // Frames `text` to DEFAULT_OUT and logs "mandou: " + text. A failed write
    // is not reported: a gone browser shows as the end of input.
    static void sendMessage(std::string_view text);

    // The frame of `text`: its 4-byte little-endian length, then its bytes.
    static std::string frame(std::string_view text);

    static std::array<std::uint8_t, 4> getBytes(std::int32_t n) noexcept;
    // Throws std::out_of_range for fewer than four bytes.
    static std::int32_t getInt(std::span<const std::uint8_t> bytes);
    // Lower-case hex, two digits per byte.
    static std::string hexify(std::span<const std::uint8_t> bytes);
    static std::string stringHexa(std::span<const std::uint8_t> bytes);

    // hexify of the SHA-1 digest of the certificate's DER encoding.
    static std::string getThumbPrint(const platform::X509Certificate& certificate);
    // The PEM "PUBLIC KEY" text of the certificate in `store` whose thumbprint
    // equals `thumbprint` (the last one when several do), or with `hashed`
    // the hex SHA-256 of that text ("" hashed when none matched). Any failure
    // is logged and gives "".
    static std::string getPublicKey(const platform::KeyStore& store, std::string_view thumbprint, bool hashed);

    // `text` with malformed UTF-8 replaced by U+FFFD, one per maximal
    // invalid subpart.
    static std::string decodeUtf8(std::string_view bytes);
    // How many leading bytes of `bytes` are well-formed UTF-8.
    static std::size_t validUtf8Prefix(std::string_view bytes) noexcept;

    // A failure and its causes, one per line (line breaks inside a message
    // escaped): what the log and standard error show in place of a stack
    // trace.
    static std::string describe(const std::exception_ptr& e);

    static std::filesystem::path logPath();
    // The descriptor replies go to (fd 1 until setUp()).
    static int defaultOut() noexcept;
};

}  // namespace digitalsignatures::extension
