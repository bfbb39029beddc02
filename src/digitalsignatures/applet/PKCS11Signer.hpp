#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "digitalsignatures/applet/JCESigner.hpp"
#include "platform/PasswordCallback.hpp"

namespace digitalsignatures::applet {

// The signer over a PKCS#11 token, or an NSS database such as a browser
// profile's. setProperties registers a token provider for the token name
// (once per name and process) from a configuration made of the properties
// that are not the signer's own; initialize logs in to that provider's own
// store with the PIN. Signatures are made on the token.
class PKCS11Signer : public JCESigner {
public:
    static constexpr std::string_view PKCS11_NAME = "br.com.kesto.digitalsignatures.applet.pkcs11Name";

    // Answers a token's password prompts with the password it was given,
    // showing each prompt on standard error.
    class PKCS11Callback final : public platform::CallbackHandler {
    public:
        explicit PKCS11Callback(std::string_view password) : password_(password) {}
        void handle(platform::PasswordCallback& callback) override;

    private:
        platform::Secret password_;
    };

    PKCS11Signer() = default;

    // Throws platform::Exception without the token name; a key or value
    // holding a line break, or a configuration whose module, token or
    // database cannot be found, fails with the platform's error
    // (platform::KeyStoreError, pkcs11::Pkcs11LibraryError) and registers
    // nothing.
    void setProperties(const platform::PropertiesTable& properties) override;
    // Opens the store of this signer's own provider: the token's slot, or
    // the NSS database its configuration names. The PIN also answers a key
    // that asks for it at every signature. A wrong PIN fails with
    // platform::KeyStoreError and leaves the signer not initialised.
    void initialize(Password password) override;

    const std::optional<std::string>& getName() const { return name_; }

private:
    std::optional<std::string> name_;
};

}  // namespace digitalsignatures::applet
