#pragma once
#include <string>
#include <string_view>

namespace crypto::util {

// Encrypts a database password for a configuration file, printed as
// "Encrypted = ENC(<value>)", and decrypts such values for their readers.
// The pass phrase is a setting shared by the tool and every reader: the
// environment variable TALVOR_DBPASS_PASSPHRASE, or TALVOR_DBPASS_PASSPHRASE_FILE
// naming a file that only its owner may read (one trailing line end is
// dropped). It is never an argument: the one argument is the password.
class CryptDBPass {
public:
    static constexpr const char* PASSPHRASE_VARIABLE = "TALVOR_DBPASS_PASSPHRASE";
    static constexpr const char* PASSPHRASE_FILE_VARIABLE = "TALVOR_DBPASS_PASSPHRASE_FILE";

    // The console program: one argument encrypts it; any other count prints
    // the usage text on standard output and exits 0. Without the pass-phrase
    // setting it says so on standard error and exits 2.
    static int main(int argc, const char* const* argv);

    // The plain text of the value between "ENC(" and ")". Throws
    // platform::DecryptionError for a value that does not decrypt under the
    // pass phrase, platform::UsageError when the setting is missing.
    static std::string decrypt(std::string_view encrypted);
};

}  // namespace crypto::util
