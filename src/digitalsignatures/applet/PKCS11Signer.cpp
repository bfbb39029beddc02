/*
 * Extends the key-store signer to PKCS#11 tokens and NSS databases. setProperties turns the
 * settings into a provider configuration, checks it and registers it under a name derived from the
 * token's; initialize finds that provider again, opens the matching store and passes it to the
 * inherited install. From then on, lookups and signing run in the base class. The registry is
 * shared between signers, so those with the same token name share one configuration.
 */
#include "digitalsignatures/applet/PKCS11Signer.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

#include "digitalsignatures/store/StoreException.hpp"
#include "platform/Log.hpp"
#include "platform/Providers.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/KeyStoreFactory.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"

namespace digitalsignatures::applet {

namespace {

// A line break would let one setting add lines of its own to the
// configuration.
void refuseLineBreaks(std::string_view what, std::string_view text) {
    // The message quotes only the text before the break, so it stays on one line itself.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw platform::KeyStoreError("The token configuration " + std::string(what) + " holds a line break: " +
                                      std::string(text.substr(0, text.find_first_of("\r\n"))));
}

// What the provider would refuse when made: a text it cannot read, a module
// that does not load, no token where the configuration points, no database
// folder.
void checkConfiguration(std::string_view text) {
    const auto config = platform::Pkcs11Config::parse(text);
    if (config.nssSecmodDirectory) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*config.nssSecmodDirectory, ec))
            throw platform::KeyStoreError("nssSecmodDirectory is not a folder: " + *config.nssSecmodDirectory);
        // A configuration with a database folder needs no module or slot check.
        return;
    }
    const auto module = platform::pkcs11::Pkcs11Module::load(config.library);
    // Called only for its failure when no slot fits; the result is not kept.
    config.slotOn(*module);
}

}  // namespace

// Shows the prompt but reads no input: the answer is the password given at construction.
void PKCS11Signer::PKCS11Callback::handle(platform::PasswordCallback& callback) {
    std::cerr << callback.prompt;
    std::cerr.flush();
    callback.password.emplace(password_.view());
}

void PKCS11Signer::setProperties(const platform::PropertiesTable& properties) {
    name_ = properties.getProperty(PKCS11_NAME);
    if (!name_) throw platform::Exception(std::string(PKCS11_NAME) + " have to be provided.");
    parseCommomprops(properties);
    const std::string provider = std::string(platform::Providers::PKCS11_PREFIX) + *name_;
    configureStore("PKCS11", provider);
    // The first registration under a name stands. Later calls with that name still update the
    // flags, but their token settings are not read.
    if (platform::Providers::find(provider)) return;

    refuseLineBreaks("name", *name_);
    std::string configuration = "name = " + *name_ + "\n";
    for (const auto& [key, value] : properties.entrySet()) {
        // Keys under the applet prefix are the signer's own settings and do not belong in the
        // provider's text. The rest are copied as they are.
        if (key.starts_with(PROPERTY_PREFIX)) continue;
        refuseLineBreaks("key", key);
        refuseLineBreaks("value of " + key, value);
        // Quotes keep a folder with spaces in one piece: "/a b" is written as "\"/a b\"", while
        // "/ab" stays bare.
        const bool quoted = key.find("nssSecmodDirectory") != std::string::npos && value.find(' ') != std::string::npos;
        configuration += key + " = " + (quoted ? "\"" + value + "\"" : value) + "\n";
        platform::log::line("setando param : " + key + " com valor : " + value);
    }
    // Must precede the registration: a bad configuration, once registered, would be found by the
    // early return above on every later attempt.
    checkConfiguration(configuration);
    platform::Providers::add({provider, std::move(configuration)});
}

void PKCS11Signer::initialize(Password password) {
    reset();
    const auto& own = providerType();
    // This signer's own provider, whatever others were registered before it.
    const auto provider = own ? platform::Providers::find(*own) : std::nullopt;
    if (!provider) throw store::StoreException("No token provider " + own.value_or("(none)") + " is registered");
    // Parsed from the registered text, which may come from another signer with the same name.
    const auto config = platform::Pkcs11Config::parse(provider->configuration);

    platform::keystore::StoreSettings settings;
    if (password) {
        auto callback = std::make_shared<PKCS11Callback>(*password);
        // The lambda shares ownership of the callback, so it stays valid for as long as the
        // settings keep the function.
        settings.passwords = [callback, prompt = "PIN (" + config.name + "): "]() -> std::optional<platform::Secret> {
            platform::PasswordCallback question(prompt, false);
            callback->handle(question);
            return std::move(question.password);
        };
    }
    std::unique_ptr<platform::KeyStore> store;
    // The database folder decides the kind of store: with one, the personal store type is opened
    // over that database; otherwise the token is opened with the full provider text.
    if (config.nssSecmodDirectory) {
        settings.nssDatabase = *config.nssSecmodDirectory;
        store = platform::keystore::openKeyStore("Windows-MY", std::move(settings));
    } else {
        settings.pkcs11Config = provider->configuration;
        store = platform::keystore::openKeyStore("PKCS11", std::move(settings));
    }
    // No file is passed, so the store loads without a stream. The password is also kept for keys
    // that share it.
    install(std::move(store), password);
}

}  // namespace digitalsignatures::applet
