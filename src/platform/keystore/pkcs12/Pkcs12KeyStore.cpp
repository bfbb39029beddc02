/*
 * Reads and writes key stores in the PKCS#12 format through OpenSSL. On loading, the bytes are
 * decoded, the MAC settles which password opens the encrypted parts, and the bags are gathered
 * into two flat lists before keys are paired with certificates and handed to the base class as
 * entries. Private keys stay sealed in those entries until recoverKey opens one, except keys the
 * file held in clear. Storing runs the other way: sealed keys and certificates become bags, the
 * bags become safes, and the MAC goes on last. Iteration counts are checked before the derivations
 * they would drive.
 */
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>

#include "platform/FileWriter.hpp"
#include "platform/IoError.hpp"
#include "platform/Narrow.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/codec/Hex.hpp"
#include "platform/keystore/KeyStoreError.hpp"

namespace platform::keystore {

namespace {

using Bytes = std::vector<std::uint8_t>;
using X509SigPtr = std::unique_ptr<X509_SIG, ossl::Deleter<X509_SIG_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, ossl::Deleter<PKCS8_PRIV_KEY_INFO_free>>;
using BagPtr = std::unique_ptr<PKCS12_SAFEBAG, ossl::Deleter<PKCS12_SAFEBAG_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, ossl::Deleter<PKCS7_free>>;

// Frees the bags along with the stack, so a bag that has been pushed must have no other owner.
struct BagsDeleter {
    void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const noexcept { sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free); }
};
using BagsPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagsDeleter>;
// Frees the contained PKCS7 structures as well as the stack; the same ownership rule holds as for
// bags.
struct SafesDeleter {
    void operator()(STACK_OF(PKCS7) * s) const noexcept { sk_PKCS7_pop_free(s, PKCS7_free); }
};
using SafesPtr = std::unique_ptr<STACK_OF(PKCS7), SafesDeleter>;

// Java's mark of a trusted certificate entry, and the usage it writes in it.
constexpr const char* TRUSTED_KEY_USAGE = "2.16.840.1.113894.746875.1.1";
constexpr const char* ANY_EXTENDED_KEY_USAGE = "2.5.29.37.0";

// A password as OpenSSL's PKCS#12 calls take it. The empty password has two
// forms in the wild (an empty BMPString, or none at all); `none` is the
// second.
struct Pass {
    // A null pointer and an empty text give different keys in OpenSSL's PKCS#12 derivation
    // although both have length 0, so the two must not be swapped for one another.
    const char* text = "";
    int length = 0;
    // Borrows the characters of the Secret without copying them: the Secret must outlive the Pass.
    static Pass of(const Secret& s) { return {s.c_str(), narrow<int>(s.size(), "password")}; }
    static Pass none() { return {nullptr, 0}; }
};

// The bag's display name, or nothing when it has none. OpenSSL allocates the returned text, so
// `owned` frees it once the string has been copied.
std::optional<std::string> friendlyName(const PKCS12_SAFEBAG* bag) {
    char* name = PKCS12_get_friendlyname(const_cast<PKCS12_SAFEBAG*>(bag));
    if (name == nullptr) return std::nullopt;
    const ossl::BufferPtr<char> owned(name);
    return std::string(name);
}

// The identifier that ties a key bag to its certificate bag. The type is tested before the union
// is read; an attribute that is not an octet string counts as absent.
std::optional<Bytes> localKeyId(const PKCS12_SAFEBAG* bag) {
    const ASN1_TYPE* id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (id == nullptr || id->type != V_ASN1_OCTET_STRING) return std::nullopt;
    const ASN1_OCTET_STRING* s = id->value.octet_string;
    return Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
}

// The presence of the attribute decides; the usage stored in it is not looked at. The search
// starts at -1, which means from the first attribute, and a result of 0 is already a hit.
bool trusted(const PKCS12_SAFEBAG* bag) {
    ossl::Asn1ObjectPtr oid(OBJ_txt2obj(TRUSTED_KEY_USAGE, 1));
    const auto* attributes = PKCS12_SAFEBAG_get0_attrs(bag);
    return oid && attributes != nullptr && X509at_get_attr_by_OBJ(attributes, oid.get(), -1) >= 0;
}

// A PrivateKeyInfo's DER, straight into wiped memory.
Secret encodedKey(const PKCS8_PRIV_KEY_INFO* info) {
    // i2d is called twice: with null it only returns the length, then it writes into the buffer of
    // that size. It moves the pointer it is given past the output, hence the separate `p`.
    const auto encode = [](const PKCS8_PRIV_KEY_INFO* k, unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(k, p); };
    Secret der = Secret::zeros(static_cast<std::size_t>(ossl::check(encode(info, nullptr), "i2d_PKCS8_PRIV_KEY_INFO")));
    unsigned char* p = der.data();
    ossl::check(encode(info, &p), "i2d_PKCS8_PRIV_KEY_INFO");
    return der;
}

// The JDK's ceiling on the iteration counts a file may ask for: each one
// costs a hash, so a count beyond it is refused before any key is derived.
constexpr std::int64_t MAX_ITERATION_COUNT = 5'000'000;

// An absent count means 1, the default of the format. A number that does not fit 64 bits comes
// back as the largest value, so that a caller comparing it with the ceiling refuses it instead of
// taking it for absent.
std::int64_t countOf(const ASN1_INTEGER* iterations) {
    std::int64_t count = 1;
    if (iterations != nullptr && ASN1_INTEGER_get_int64(&count, iterations) != 1) {
        ERR_clear_error();
        return std::numeric_limits<std::int64_t>::max();
    }
    return count;
}

// Decodes an algorithm's parameter as the given structure. The result is null when the parameter
// is not a sequence or does not decode, so callers must test it.
template <typename T, void (*Free)(T*)>
std::unique_ptr<T, ossl::Deleter<Free>> unpack(const ASN1_ITEM* item, const ASN1_TYPE* parameter) {
    return std::unique_ptr<T, ossl::Deleter<Free>>(static_cast<T*>(ASN1_TYPE_unpack_sequence(item, parameter)));
}

// The iteration count of a password-based encryption (PKCS#12 and PKCS#5
// v1 schemes, PBES2 with PBKDF2); absent for anything else, which the
// decryption refuses or bounds on its own (scrypt by its memory limit).
std::optional<std::int64_t> iterationCount(const X509_ALGOR* algorithm) {
    if (algorithm == nullptr || algorithm->parameter == nullptr) return std::nullopt;
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (nid == NID_pbes2) {
        const auto pbe2 = unpack<PBE2PARAM, PBE2PARAM_free>(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter);
        // PBES2 wraps two algorithms, and only the key derivation carries a count. With another
        // derivation function the parameter has a different layout and must not be decoded as
        // PBKDF2's.
        if (!pbe2 || pbe2->keyfunc == nullptr || OBJ_obj2nid(pbe2->keyfunc->algorithm) != NID_id_pbkdf2)
            return std::nullopt;
        const auto kdf = unpack<PBKDF2PARAM, PBKDF2PARAM_free>(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter);
        if (!kdf) return std::nullopt;
        return countOf(kdf->iter);
    }
    // PBEPARAM is the right layout only for password-based schemes, so the identifier is looked up
    // among OpenSSL's before the parameter is decoded.
    if (EVP_PBE_find(EVP_PBE_TYPE_OUTER, nid, nullptr, nullptr, nullptr) != 1) return std::nullopt;
    const auto pbe = unpack<PBEPARAM, PBEPARAM_free>(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter);
    if (!pbe) return std::nullopt;
    return countOf(pbe->iter);
}

// Must run before the decryption that uses `algorithm`. A count of 5,000,000 passes and 5,000,001
// throws; an algorithm without a readable count passes here. The mark drops errors queued by the
// decoding attempts while leaving older ones in place.
void checkIterations(const X509_ALGOR* algorithm, std::string_view what) {
    ERR_set_mark();
    const auto count = iterationCount(algorithm);
    ERR_pop_to_mark();
    if (count && *count > MAX_ITERATION_COUNT)
        throw KeyStoreError(std::string(what) + " iteration count too large: " + std::to_string(*count));
}

// A key as found in the file, not yet paired. `plain` travels on to the entry, since the two
// encodings of `data` must be decoded differently.
struct KeyBag {
    Secret data;  // EncryptedPrivateKeyInfo, or PrivateKeyInfo when plain
    bool plain;
    std::optional<std::string> name;
    std::optional<Bytes> id;
};

// A certificate as found in the file. `used` is set once a key has claimed it as its own
// certificate, which keeps it from being claimed again or listed as a separate entry.
struct CertBag {
    X509CertificatePtr certificate;
    std::optional<std::string> name;
    std::optional<Bytes> id;
    bool trusted;
    bool used = false;
};

// Appends to both lists, so that calls for successive safes add up and a key can later find its
// certificate in another safe. The order of the bags is kept; it decides which certificate a key
// gets when identifiers repeat.
void collect(const STACK_OF(PKCS12_SAFEBAG) * bags, std::vector<KeyBag>& keys, std::vector<CertBag>& certs) {
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
            case NID_keyBag:
                keys.push_back({encodedKey(PKCS12_SAFEBAG_get0_p8inf(bag)), true, friendlyName(bag), localKeyId(bag)});
                break;
            case NID_pkcs8ShroudedKeyBag:
                keys.push_back({Secret(ossl::encode(PKCS12_SAFEBAG_get0_pkcs8(bag),
                                                    [](const X509_SIG* k, unsigned char** p) { return i2d_X509_SIG(k, p); })),
                                false, friendlyName(bag), localKeyId(bag)});
                break;
            case NID_certBag: {
                // PKCS#12 also allows certificate bags of other kinds; those are passed over
                // without an error, whereas an X.509 bag that cannot be decoded stops the load.
                if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) break;
                // The get1 call hands over a reference of our own, which the X509Ptr below takes
                // and frees.
                X509* x509 = PKCS12_SAFEBAG_get1_cert(bag);
                if (x509 == nullptr) throw KeyStoreError("A certificate of the PKCS#12 data cannot be read");
                certs.push_back({std::make_shared<const X509Certificate>(ossl::X509Ptr(x509)), friendlyName(bag),
                                 localKeyId(bag), trusted(bag)});
                break;
            }
            default:
                break;  // secret and nested bags are not kept
        }
    }
}

// The key's certificate, then its issuers as far as the file holds them.
KeyStore::Chain chainOf(const X509CertificatePtr& leaf, const std::vector<CertBag>& certs) {
    KeyStore::Chain chain{leaf};
    for (;;) {
        X509* last = chain.back()->native();
        if (X509_check_issued(last, last) == X509_V_OK) break;  // self-signed: the root
        auto issuer = std::find_if(certs.begin(), certs.end(), [&](const CertBag& c) {
            return X509_check_issued(c.certificate->native(), last) == X509_V_OK &&
                   std::none_of(chain.begin(), chain.end(), [&](const auto& have) { return *have == *c.certificate; });
        });
        if (issuer == certs.end()) break;
        chain.push_back(issuer->certificate);
    }
    return chain;
}

[[noreturn]] void opensslFail(std::string_view what) {
    throw KeyStoreError(std::string(what) + ": " + ossl::OpenSslError("PKCS12").what());
}

}  // namespace

// Nothing in the store changes until replaceEntries at the end, so a failure on the way leaves the
// earlier entries as they were.
void Pkcs12KeyStore::loadFrom(std::istream& in, const Secret* password) {
    ossl::ensureProviders();
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read the key store");
    const unsigned char* p = data.data();
    ossl::Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, narrow<long>(data.size(), "PKCS#12 data")));
    // d2i leaves `p` behind the last byte it used. Requiring it to be at the end refuses a file
    // with anything after the structure: 100 bytes of PKCS#12 in a file of 101 are invalid.
    if (!p12 || p != data.data() + data.size()) {
        ERR_clear_error();
        throw KeyStoreError("Invalid PKCS#12 data");
    }

    // The password that opens the encrypted parts; absent: read only the rest.
    std::optional<Pass> pass;
    // Declared out here because `pass` may point into it until the safes have been read.
    const Secret empty;
    // Verifying the MAC runs the derivation too, so its count is tested first. This applies
    // without a password as well, since the empty forms are tried below.
    if (PKCS12_mac_present(p12.get())) {
        const ASN1_INTEGER* iterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12.get());
        if (const auto count = countOf(iterations); count > MAX_ITERATION_COUNT)
            throw KeyStoreError("MAC iteration count too large: " + std::to_string(count));
    }
    // A given password has to match the MAC. Without a MAC it is accepted untested, and a wrong
    // one shows when an encrypted safe fails to open.
    if (password != nullptr) {
        pass = Pass::of(*password);
        if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), pass->text, pass->length)) {
            ERR_clear_error();
            throw KeyStoreError("keystore password was incorrect");
        }
    } else if (!PKCS12_mac_present(p12.get()) || PKCS12_verify_mac(p12.get(), "", 0)) {
        // No password was given, and the file has no MAC or one made with the empty password, so
        // the encrypted safes are tried with it. If neither form fits the MAC, `pass` stays unset.
        pass = Pass::of(empty);
    } else if (PKCS12_verify_mac(p12.get(), nullptr, 0)) {
        pass = Pass::none();
    }
    // The attempts above may leave errors queued; they would otherwise be mixed into the reason
    // opensslFail reports later.
    ERR_clear_error();

    SafesPtr safes(PKCS12_unpack_authsafes(p12.get()));
    if (!safes) opensslFail("Invalid PKCS#12 data");
    std::vector<KeyBag> keys;
    std::vector<CertBag> certs;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        BagsPtr bags;
        switch (OBJ_obj2nid(safe->type)) {
            case NID_pkcs7_data:
                bags.reset(PKCS12_unpack_p7data(safe));
                break;
            case NID_pkcs7_encrypted:
                // The other safes are still read. For a file as storeTo writes it, with a password
                // that is not empty, this yields the key entries without their chains, because the
                // certificates are in the encrypted safe.
                if (!pass) continue;
                if (safe->d.encrypted != nullptr && safe->d.encrypted->enc_data != nullptr)
                    checkIterations(safe->d.encrypted->enc_data->algorithm, "cert PBE");
                bags.reset(PKCS12_unpack_p7encdata(safe, pass->text, pass->length));
                // Older files encrypt with RC2 or RC4.
                if (!bags && ossl::loadLegacyForUnsupported())
                    bags.reset(PKCS12_unpack_p7encdata(safe, pass->text, pass->length));
                break;
            // Safes of another type, such as those enveloped for a public key, are skipped without
            // an error.
            default:
                continue;
        }
        if (!bags) opensslFail("The PKCS#12 content cannot be read");
        collect(bags.get(), keys, certs);
    }

    // Pairing waits until the safes have been read, because a key's certificate may come before or
    // after it. Key entries come first, then certificates.
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto& key = keys[k];
        Entry e;
        e.isKey = true;
        e.key = std::move(key.data);
        e.plainKey = key.plain;
        // Two keys of one certificate share its identifier: each takes a
        // certificate bag of its own.
        auto own = key.id ? std::find_if(certs.begin(), certs.end(),
                                         [&](const CertBag& c) { return !c.used && c.id == key.id; })
                          : certs.end();
        // Only the key's own certificate is marked. Its issuers stay available, so one
        // intermediate can serve the chains of several keys. A key that finds no free certificate
        // keeps an empty chain and is still listed.
        if (own != certs.end()) {
            own->used = true;
            e.chain = chainOf(own->certificate, certs);
        }
        // The alias comes from the key's name, else its certificate's name, else the identifier in
        // hex, else the key's position counted from 1: keys[2] with none of these becomes "3".
        if (key.name) {
            e.alias = *key.name;
        } else if (own != certs.end() && own->name) {
            e.alias = *own->name;
        } else if (key.id) {
            e.alias = hex::encode(*key.id);
        } else {
            e.alias = std::to_string(k + 1);
        }
        entries.push_back(std::move(e));
    }
    for (const auto& cert : certs) {
        // A certificate gets an entry if no key claimed it and it has a name or Java's mark.
        // Unnamed, unmarked ones are taken for issuers and appear only inside chains; a named
        // issuer appears in both places.
        if (cert.used || (!cert.trusted && !cert.name)) continue;
        Entry e;
        e.alias = cert.name ? *cert.name : hex::encode(cert.certificate->der().first(8));
        e.chain = {cert.certificate};
        entries.push_back(std::move(e));
    }
    replaceEntries(std::move(entries));
}

// A missing password is treated as the empty one. Keys and certificates are collected separately
// because they are packed differently: the key bags are already sealed one by one, the
// certificates are encrypted together.
void Pkcs12KeyStore::storeTo(std::ostream& out, const Secret* password) const {
    ossl::ensureProviders();
    const Secret empty;
    const Secret& storePassword = password ? *password : empty;
    const Pass pass = Pass::of(storePassword);
    BagsPtr keyBags(ossl::check(sk_PKCS12_SAFEBAG_new_null(), "sk_PKCS12_SAFEBAG_new_null"));
    BagsPtr certBags(ossl::check(sk_PKCS12_SAFEBAG_new_null(), "sk_PKCS12_SAFEBAG_new_null"));
    // The stack owns the bag only once the push has succeeded. Releasing after the check means a
    // failed push still frees it.
    const auto push = [](STACK_OF(PKCS12_SAFEBAG) * bags, BagPtr bag) {
        ossl::check(sk_PKCS12_SAFEBAG_push(bags, bag.get()), "sk_PKCS12_SAFEBAG_push");
        bag.release();
    };
    const auto certificateBag = [](const X509Certificate& c) {
        return BagPtr(ossl::check(PKCS12_SAFEBAG_create_cert(c.native()), "PKCS12_SAFEBAG_create_cert"));
    };
    const auto name = [](PKCS12_SAFEBAG* bag, const std::string& alias) {
        ossl::check(PKCS12_add_friendlyname_utf8(bag, alias.c_str(), narrow<int>(alias.size(), "alias")),
                    "PKCS12_add_friendlyname_utf8");
    };

    // The identifiers given out so far in this file, to notice a second key with the same
    // certificate.
    std::set<Bytes> usedIds;
    for (const auto& e : entries()) {
        if (e.isKey) {
            // Always a shrouded bag: a key the file held in clear is sealed now.
            const Bytes sealed = keyToWrite(e, storePassword);
            const unsigned char* p = sealed.data();
            X509SigPtr info(ossl::check(d2i_X509_SIG(nullptr, &p, narrow<long>(sealed.size(), "protected key")),
                                        "d2i_X509_SIG"));
            BagPtr bag(ossl::check(PKCS12_SAFEBAG_create0_pkcs8(info.get()), "PKCS12_SAFEBAG_create0_pkcs8"));
            // The bag has taken over `info`; keeping it would free it twice.
            info.release();
            // The key and its certificate share the certificate's SHA-1 as
            // identifier, as openssl writes it; a second key of the same
            // certificate gets one of its own so that readers pair each key
            // with its bag.
            unsigned char id[EVP_MAX_MD_SIZE];
            unsigned int idLength = 0;
            if (!e.chain.empty()) {
                ossl::check(X509_digest(e.chain.front()->native(), EVP_sha1(), id, &idLength), "X509_digest");
            }
            // The test also records the identifier: insert reports false when it was there
            // already. An empty chain is tested first, since `id` is not filled then. Example: of
            // two keys with one certificate, the first gets the certificate's SHA-1 and the second
            // the SHA-1 of its own sealed bytes, and the certificate is written twice, once under
            // each identifier.
            if (e.chain.empty() || !usedIds.insert(Bytes(id, id + idLength)).second) {
                ossl::check(EVP_Digest(sealed.data(), sealed.size(), id, &idLength, EVP_sha1(), nullptr), "EVP_Digest");
                usedIds.insert(Bytes(id, id + idLength));
            }
            const int idSize = static_cast<int>(idLength);
            name(bag.get(), e.alias);
            ossl::check(PKCS12_add_localkeyid(bag.get(), id, idSize), "PKCS12_add_localkeyid");
            push(keyBags.get(), std::move(bag));
            // Only the first certificate gets the alias and identifier. Issuers are written bare,
            // so that loadFrom uses them for chains and does not list them as entries.
            for (std::size_t i = 0; i < e.chain.size(); ++i) {
                BagPtr cert = certificateBag(*e.chain[i]);
                if (i == 0) {
                    name(cert.get(), e.alias);
                    ossl::check(PKCS12_add_localkeyid(cert.get(), id, idSize), "PKCS12_add_localkeyid");
                }
                push(certBags.get(), std::move(cert));
            }
        } else {
            // A certificate entry must have a chain of at least one certificate.
            BagPtr cert = certificateBag(*e.chain.front());
            name(cert.get(), e.alias);
            ossl::Asn1ObjectPtr usage(ossl::check(OBJ_txt2obj(ANY_EXTENDED_KEY_USAGE, 1), "OBJ_txt2obj"));
            // With V_ASN1_OBJECT and length -1 the pointer is taken as an ASN1_OBJECT, not as raw
            // bytes, and is duplicated; `usage` still frees its own.
            ossl::check(PKCS12_add1_attr_by_txt(cert.get(), TRUSTED_KEY_USAGE, V_ASN1_OBJECT,
                                                reinterpret_cast<const unsigned char*>(usage.get()), -1),
                        "PKCS12_add1_attr_by_txt");
            push(certBags.get(), std::move(cert));
        }
    }

    SafesPtr safes(ossl::check(sk_PKCS7_new_null(), "sk_PKCS7_new_null"));
    // Takes ownership at once, so the safe is freed if the push fails; a null from either packing
    // call throws here.
    const auto pushSafe = [&](PKCS7* safe) {
        Pkcs7Ptr owned(ossl::check(safe, "PKCS12_pack"));
        ossl::check(sk_PKCS7_push(safes.get(), owned.get()), "sk_PKCS7_push");
        owned.release();
    };
    // A kind without bags gets no safe. An empty store is thus written as a file without safes,
    // but still with a MAC.
    if (sk_PKCS12_SAFEBAG_num(certBags.get()) > 0)
        pushSafe(PKCS12_pack_p7encdata_ex(NID_aes_256_cbc, pass.text, pass.length, nullptr, 0, PKCS12_DEFAULT_ITER,
                                          certBags.get(), nullptr, nullptr));
    if (sk_PKCS12_SAFEBAG_num(keyBags.get()) > 0) pushSafe(PKCS12_pack_p7data(keyBags.get()));
    ossl::Pkcs12Ptr p12(ossl::check(PKCS12_add_safes(safes.get(), 0), "PKCS12_add_safes"));
    // The MAC covers the packed safes, so it can only be set after they have been added. The null
    // salt makes OpenSSL draw a random one.
    ossl::check(PKCS12_set_mac(p12.get(), pass.text, pass.length, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256()),
                "PKCS12_set_mac");
    // The file is encoded completely before the stream is touched, so an error up to here writes
    // nothing.
    const Bytes der = ossl::encode(p12.get(), [](const PKCS12* v, unsigned char** p) { return i2d_PKCS12(v, p); },
                                   "i2d_PKCS12");
    writeStream(out, der, "the key store");
}

// Seals one key as an EncryptedPrivateKeyInfo, the form storeTo puts into a shrouded bag and
// recoverKey decodes. The input is decoded first, so bytes that are not PKCS#8 fail here and not
// when the key is wanted.
std::vector<std::uint8_t> Pkcs12KeyStore::protectKey(std::span<const std::uint8_t> pkcs8,
                                                     const Secret& password) const {
    ossl::ensureProviders();
    const unsigned char* p = pkcs8.data();
    Pkcs8Ptr info(ossl::check(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, narrow<long>(pkcs8.size(), "PKCS#8 DER")),
                              "d2i_PKCS8_PRIV_KEY_INFO"));
    const Pass pass = Pass::of(password);
    // With -1 as the scheme and a cipher given, OpenSSL uses PBES2; the null salt is again
    // replaced by a random one.
    X509SigPtr sealed(ossl::check(PKCS8_encrypt_ex(-1, EVP_aes_256_cbc(), pass.text, pass.length, nullptr, 0,
                                                   PKCS12_DEFAULT_ITER, info.get(), nullptr, nullptr),
                                  "PKCS8_encrypt_ex"));
    return ossl::encode(sealed.get(), [](const X509_SIG* v, unsigned char** q) { return i2d_X509_SIG(v, q); },
                        "i2d_X509_SIG");
}

// Expects the sealed form: an entry marked plainKey holds a PrivateKeyInfo, which does not decode
// as X509_SIG.
Secret Pkcs12KeyStore::recoverKey(const Entry& entry, const Secret& password) const {
    ossl::ensureProviders();
    const unsigned char* p = entry.key.bytes().data();
    X509SigPtr sealed(d2i_X509_SIG(nullptr, &p, narrow<long>(entry.key.size(), "protected key")));
    if (!sealed) throw KeyStoreError("The key of " + entry.alias + " cannot be read");
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(sealed.get(), &algorithm, nullptr);
    checkIterations(algorithm, "key PBE");
    Pass pass = Pass::of(password);
    Pkcs8Ptr info(PKCS8_decrypt(sealed.get(), pass.text, pass.length));
    if (!info && ossl::loadLegacyForUnsupported()) info.reset(PKCS8_decrypt(sealed.get(), pass.text, pass.length));
    // An empty password may have been applied in its other form when the key was sealed, so that
    // is tried before giving up.
    if (!info && password.empty()) info.reset(PKCS8_decrypt(sealed.get(), nullptr, 0));
    // The failed attempts leave errors behind even when a later one succeeds; they must not
    // surface in some unrelated call.
    ERR_clear_error();
    if (!info) throw KeyStoreError("Get Key failed: the password does not unlock the key of " + entry.alias);
    return encodedKey(info.get());
}

}  // namespace platform::keystore
