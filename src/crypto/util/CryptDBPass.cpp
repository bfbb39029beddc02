/*
 * The command-line tool and the configuration readers meet in encryptor(), which looks the pass
 * phrase up again at each call, so a changed setting takes effect at the next one. A failed lookup
 * or decryption leaves decrypt() as an exception, while main() does its work inside
 * runConsoleProgram.
 */
#include "crypto/util/CryptDBPass.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>

#include "platform/CommandLine.hpp"
#include "platform/IoError.hpp"
#include "platform/PrivateFiles.hpp"
#include "platform/Secret.hpp"
#include "platform/TextEncryptor.hpp"

namespace crypto::util {

namespace {

constexpr std::string_view PROGRAM = "CryptDBPass";
constexpr std::string_view USAGE_LINE = "CryptDBPass <database password>";

// A pass phrase in a file the whole machine can read is no secret: refused.
platform::Secret passPhraseFromFile(const std::string& path) {
    struct stat st {};
    if (!platform::isOwnRegularFile(path) || ::stat(path.c_str(), &st) != 0)
        throw platform::IoError(std::string(CryptDBPass::PASSPHRASE_FILE_VARIABLE) +
                                " must name a regular file of this user: " + path);
    // One group or other permission bit is enough to refuse the file, not just a read bit: 0640
    // and 0610 fail, 0600 and 0400 pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw platform::IoError(std::string(CryptDBPass::PASSPHRASE_FILE_VARIABLE) +
                                " names a file that others may read (chmod 600): " + path);
    platform::Secret text(platform::readFileBytes(path));
    std::string_view value = text.view();
    // LF is tested before CR, so "abc\r\n" becomes "abc", while "abc\n\n" keeps one LF. The view
    // points into text, so only its length is used to cut the secret.
    if (value.ends_with('\n')) value.remove_suffix(1);
    if (value.ends_with('\r')) value.remove_suffix(1);
    text.resize(value.size());
    return text;
}

// The phrase itself wins over the file when both are set. A variable set to nothing counts as
// unset, and a file left empty after trimming ends in the same usage error as no setting.
platform::Secret passPhrase() {
    if (const char* value = std::getenv(CryptDBPass::PASSPHRASE_VARIABLE); value != nullptr && *value != '\0')
        return platform::Secret(value);
    if (const char* path = std::getenv(CryptDBPass::PASSPHRASE_FILE_VARIABLE); path != nullptr && *path != '\0') {
        auto secret = passPhraseFromFile(path);
        if (!secret.empty()) return secret;
    }
    throw platform::UsageError(std::string("no pass phrase: set ") + CryptDBPass::PASSPHRASE_VARIABLE + " or " +
                               CryptDBPass::PASSPHRASE_FILE_VARIABLE);
}

platform::TextEncryptor encryptor() {
    platform::TextEncryptor e;
    e.setPassword(passPhrase().view());
    return e;
}

}  // namespace

int CryptDBPass::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram(PROGRAM, USAGE_LINE, [&] {
        if (argc != 2) {
            std::cout << "\nUsage:\n    " << USAGE_LINE << std::endl;
            return platform::EXIT_DONE;
        }
        const std::string encrypted = encryptor().encrypt(argv[1]);  // nothing printed when it fails
        std::cout << "Encrypted = ENC(" << encrypted << ")" << std::endl;
        return platform::EXIT_DONE;
    });
}

std::string CryptDBPass::decrypt(std::string_view encrypted) { return encryptor().decrypt(encrypted); }

}  // namespace crypto::util
