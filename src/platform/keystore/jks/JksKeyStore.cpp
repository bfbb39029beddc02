/*
 * Reads and writes the JKS file format and protects single keys in its manner. loadFrom parses the
 * whole stream through a bounds-checked Reader, compares the trailing hash when a password is
 * given, and only then hands the entries to the base class. storeTo lays the same fields out in a
 * Writer, appends the hash over them and sends the finished bytes to the stream. Keys pass through
 * both as opaque blobs; protectKey makes such a blob and recoverKey opens it, and the two must
 * derive the same SHA-1 key stream from password and salt.
 */
#include "platform/keystore/jks/JksKeyStore.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <istream>
#include <iterator>
#include <ostream>

#include "platform/FileWriter.hpp"
#include "platform/Intl.hpp"
#include "platform/IoError.hpp"
#include "platform/Narrow.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Random.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/KeyStoreError.hpp"

namespace platform::keystore {

namespace {

constexpr std::uint32_t MAGIC = 0xFEEDFEED;
// Version 1 files carry no type name before each certificate; they are read, but storeTo writes
// version 2.
constexpr std::uint32_t VERSION_1 = 1;
constexpr std::uint32_t VERSION_2 = 2;
constexpr std::uint32_t PRIVATE_KEY_TAG = 1;
constexpr std::uint32_t TRUSTED_CERT_TAG = 2;
// Part of the hash input, so changing a single character makes the hash of every existing file
// fail.
constexpr std::string_view INTEGRITY_SALT = "Mighty Aphrodite";
// Written into each protected key and demanded again by recoverKey, which compares it as dotted
// text.
constexpr const char* KEY_PROTECTOR_OID = "1.3.6.1.4.1.42.2.17.1.1";
constexpr std::size_t SHA1_LENGTH = 20;

using Bytes = std::vector<std::uint8_t>;
using X509SigPtr = std::unique_ptr<X509_SIG, ossl::Deleter<X509_SIG_free>>;

[[noreturn]] void badFormat() { throw KeyStoreError("Invalid keystore format"); }

// Java's char[] passwords as bytes: UTF-16, big-endian, converted in place
// so that no other copy of the password is made.
Secret passwordBytes(const Secret& password) {
    const auto text = password.view();
    const auto length = narrow<std::int32_t>(text.size(), "password");
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    // A first pass with no buffer only counts the UTF-16 units, so an overflow status is the
    // expected answer. Ill-formed UTF-8 counts as U+FFFD, and the second pass must substitute the
    // same way for the count to hold.
    u_strFromUTF8WithSub(nullptr, 0, &units, text.data(), length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw KeyStoreError("The password cannot be read");
    Secret bytes = Secret::zeros(2 * static_cast<std::size_t>(units));
    // ICU calls return at once when handed a failure status, so without this reset the overflow of
    // the first pass would leave the buffer all zeros.
    status = U_ZERO_ERROR;
    // The allocation is aligned for any type; UTF-16 units go in, then turn big-endian.
    auto* out = reinterpret_cast<UChar*>(bytes.data());
    u_strFromUTF8WithSub(out, units, nullptr, text.data(), length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) throw KeyStoreError("The password cannot be read");
    // Each unit is read before its own two bytes are overwritten, and no later unit lies in them.
    // "A" (U+0041) becomes 00 41 whatever the machine's byte order.
    for (std::int32_t i = 0; i < units; ++i) {
        const char16_t unit = out[i];
        bytes.data()[2 * i] = static_cast<std::uint8_t>(unit >> 8);
        bytes.data()[2 * i + 1] = static_cast<std::uint8_t>(unit & 0xFF);
    }
    return bytes;
}

using Sha1Block = std::array<std::uint8_t, SHA1_LENGTH>;

// Good for one hash: finalizing ends the context and nothing restarts it, so every hash below uses
// a new object.
class Sha1 {
public:
    Sha1() : ctx_(ossl::check(EVP_MD_CTX_new(), "EVP_MD_CTX_new")) {
        ossl::check(EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr), "EVP_DigestInit_ex");
    }
    Sha1& update(std::span<const std::uint8_t> data) {
        ossl::check(EVP_DigestUpdate(ctx_.get(), data.data(), data.size()), "EVP_DigestUpdate");
        return *this;
    }
    Sha1& update(std::string_view text) {
        return update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    Bytes digest() {
        Bytes out(SHA1_LENGTH);
        digestInto(out.data());
        return out;
    }
    // Writes 20 bytes, so out must have room for them. It may be the very buffer given to update
    // before, since that input is already absorbed; the key stream relies on this.
    void digestInto(std::uint8_t* out) {
        unsigned int n = 0;
        ossl::check(EVP_DigestFinal_ex(ctx_.get(), out, &n), "EVP_DigestFinal_ex");
    }

private:
    ossl::EvpMdCtxPtr ctx_;
};

// The file's integrity hash: SHA-1 over the password, a fixed phrase and
// every byte before the hash.
Bytes integrityHash(const Secret& password, std::span<const std::uint8_t> content) {
    const Secret pw = passwordBytes(password);
    return Sha1().update(pw.bytes()).update(INTEGRITY_SALT).update(content).digest();
}

// Big-endian reads with bounds checks; running out is a malformed file.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t offset() const { return pos_; }
    std::uint32_t u32() {
        auto b = take(4);
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    }
    std::int64_t i64() {
        // The high half is read in a statement of its own because the operands of | have no fixed
        // order; two u32() calls in one expression could swap the halves.
        const std::uint64_t high = u32();
        return static_cast<std::int64_t>(high << 32 | u32());
    }
    // The spans point into the caller's data, which must outlive them. pos_ never passes the end,
    // so the subtraction cannot wrap, whereas pos_ + n could where size_t has 32 bits.
    std::span<const std::uint8_t> take(std::size_t n) {
        if (n > data_.size() - pos_) badFormat();
        auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    // A length larger than what is left fails in take before anything is allocated for it.
    std::span<const std::uint8_t> sized() { return take(u32()); }
    // Java's modified UTF-8 (DataInput.readUTF) as UTF-8.
    std::string utf() {
        const auto length = take(2);
        const auto bytes = take(std::size_t{length[0]} << 8 | length[1]);
        icu::UnicodeString text;
        // Each round yields one UTF-16 unit. A character beyond U+FFFF comes as two three-byte
        // surrogates that join in the text; a four-byte UTF-8 form is malformed here.
        for (std::size_t i = 0; i < bytes.size();) {
            const std::uint8_t c = bytes[i];
            char16_t unit = 0;
            if (c < 0x80) {
                unit = c;
                i += 1;
            } else if ((c & 0xE0) == 0xC0 && i + 1 < bytes.size() && (bytes[i + 1] & 0xC0) == 0x80) {
                // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, and C0 80 gives U+0000.
                unit = static_cast<char16_t>((c & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
                i += 2;
            } else if ((c & 0xF0) == 0xE0 && i + 2 < bytes.size() && (bytes[i + 1] & 0xC0) == 0x80 &&
                       (bytes[i + 2] & 0xC0) == 0x80) {
                // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
                unit = static_cast<char16_t>((c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
                i += 3;
            } else {
                badFormat();
            }
            text.append(unit);
        }
        return intl::toUtf8(text);
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// The counterpart of Reader: whatever it writes must read back through the method of the same
// name. The bytes are gathered in memory because the integrity hash needs all of them.
class Writer {
public:
    Bytes bytes;
    void u32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void i64(std::int64_t v) {
        u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void raw(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void sized(std::span<const std::uint8_t> data) {
        u32(narrow<std::uint32_t>(data.size(), "key-store entry"));
        raw(data);
    }
    // DataOutput.writeUTF: modified UTF-8 behind a 16-bit length.
    void utf(std::string_view utf8) {
        const auto text = intl::fromUtf8(utf8);
        Bytes out;
        for (int i = 0; i < text.length(); ++i) {
            const char16_t u = text.charAt(i);
            // U+0000 is kept out of the one-byte form and falls to the next branch as C0 80, so
            // the encoded text holds no zero byte.
            if (u >= 0x0001 && u <= 0x007F) {
                out.push_back(static_cast<std::uint8_t>(u));
            } else if (u <= 0x07FF) {
                out.push_back(static_cast<std::uint8_t>(0xC0 | (u >> 6)));
                out.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
            } else {
                out.push_back(static_cast<std::uint8_t>(0xE0 | (u >> 12)));
                out.push_back(static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F)));
                out.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
            }
        }
        // The limit counts encoded bytes, not characters: 30000 euro signs take 90000 bytes and
        // are refused.
        if (out.size() > 0xFFFF) throw KeyStoreError("Alias too long for the JKS format: " + std::string(utf8));
        bytes.push_back(static_cast<std::uint8_t>(out.size() >> 8));
        bytes.push_back(static_cast<std::uint8_t>(out.size() & 0xFF));
        raw(out);
    }
};

X509CertificatePtr certificateOf(std::span<const std::uint8_t> der) {
    try {
        return X509Certificate::fromDer(der);
    } catch (const Exception&) {
        throw KeyStoreError("A certificate of the key store cannot be read", std::current_exception());
    }
}

}  // namespace

// The store's content changes only in the last statement, so a file that fails any check leaves
// the former entries in place.
void JksKeyStore::loadFrom(std::istream& in, const Secret* password) {
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read the key store");
    Reader r(data);
    if (r.u32() != MAGIC) badFormat();
    const std::uint32_t version = r.u32();
    if (version != VERSION_1 && version != VERSION_2) badFormat();
    const std::uint32_t count = r.u32();
    std::vector<Entry> entries;
    // Consumes the type name that stands before each certificate in version 2; in version 1 it
    // reads nothing, as the certificate's length follows directly.
    const auto certificateType = [&] {
        if (version == VERSION_2 && r.utf() != "X.509") throw KeyStoreError("Unsupported certificate type in the key store");
    };
    // The count is not used to reserve memory: one that is too large simply runs out of data and
    // ends as a malformed file.
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        const std::uint32_t tag = r.u32();
        // Alias and date come before the tag is judged, as both kinds of entry share them in this
        // order.
        e.alias = r.utf();
        e.date = r.i64();
        if (tag == PRIVATE_KEY_TAG) {
            e.isKey = true;
            // Still protected: its password is neither needed nor tested until getKey.
            e.key = Secret(r.sized());
            const std::uint32_t certificates = r.u32();
            for (std::uint32_t j = 0; j < certificates; ++j) {
                certificateType();
                e.chain.push_back(certificateOf(r.sized()));
            }
        } else if (tag == TRUSTED_CERT_TAG) {
            certificateType();
            e.chain.push_back(certificateOf(r.sized()));
        } else {
            throw KeyStoreError("Unrecognized keystore entry: " + std::to_string(tag));
        }
        entries.push_back(std::move(e));
    }
    // Taken before the hash is read, since the hash covers the bytes up to here and not itself.
    const std::size_t contentLength = r.offset();
    const auto stored = r.take(SHA1_LENGTH);
    // The hash must be the last 20 bytes; anything behind it makes the file malformed.
    if (r.offset() != data.size()) badFormat();
    // No password skips the check, while an empty one is a password and is checked.
    if (password != nullptr) {
        const auto expected = integrityHash(*password, std::span(data).first(contentLength));
        if (!std::equal(expected.begin(), expected.end(), stored.begin()))
            throw KeyStoreError("Keystore was tampered with, or password was incorrect");
    }
    replaceEntries(std::move(entries));
}

void JksKeyStore::storeTo(std::ostream& out, const Secret* password) const {
    const Secret empty;
    // Serves both for the file's hash and, through keyToWrite, for keys that are held in clear.
    const Secret& storePassword = password ? *password : empty;
    Writer w;
    w.u32(MAGIC);
    w.u32(VERSION_2);
    // Throws for a store that was never loaded, before anything reaches the stream.
    const auto& all = entries();
    w.u32(narrow<std::uint32_t>(all.size(), "key-store entries"));
    for (const auto& e : all) {
        w.u32(e.isKey ? PRIVATE_KEY_TAG : TRUSTED_CERT_TAG);
        w.utf(e.alias);
        w.i64(e.date);
        if (e.isKey) {
            w.sized(keyToWrite(e, storePassword));
            // Only a key entry states how many certificates follow; a trusted entry has exactly
            // one, and the reader expects no count there.
            w.u32(narrow<std::uint32_t>(e.chain.size(), "certificate chain"));
        }
        for (const auto& certificate : e.chain) {
            w.utf("X.509");
            w.sized(certificate->der());
        }
    }
    // The hash is computed over everything written so far and only then appended, so it must stay
    // the last field.
    w.raw(integrityHash(storePassword, w.bytes));
    // The stream is first touched here, so a failure while building the file writes nothing to it.
    writeStream(out, w.bytes, "the key store");
}

// The format's own key protection: the PKCS#8 bytes XORed with a SHA-1 chain
// over the password and a random salt, followed by a SHA-1 check of the
// password and the plain key, inside an EncryptedPrivateKeyInfo.
std::vector<std::uint8_t> JksKeyStore::protectKey(std::span<const std::uint8_t> pkcs8, const Secret& password) const {
    const Secret pw = passwordBytes(password);
    const Bytes salt = random::bytes(SHA1_LENGTH);
    Bytes encrypted;
    encrypted.reserve(salt.size() + pkcs8.size() + SHA1_LENGTH);
    encrypted.assign(salt.begin(), salt.end());
    Sha1Block stream;
    // The salt stands in for the block before the first: block one hashes password and salt, each
    // later one the password and the block before it.
    std::copy(salt.begin(), salt.end(), stream.begin());
    for (std::size_t done = 0; done < pkcs8.size(); done += SHA1_LENGTH) {
        Sha1().update(pw.bytes()).update(stream).digestInto(stream.data());
        // The last block is cut to what is left: 50 bytes use 20, 20 and 10 bytes of the stream.
        for (std::size_t k = 0; k < SHA1_LENGTH && done + k < pkcs8.size(); ++k)
            encrypted.push_back(static_cast<std::uint8_t>(pkcs8[done + k] ^ stream[k]));
    }
    // The last block of the stream would reveal the end of the key when XORed with the output;
    // OPENSSL_cleanse is not optimized away as a plain fill could be.
    OPENSSL_cleanse(stream.data(), stream.size());
    // Taken over the plain key, so recoverKey can tell a wrong password from the right one.
    const Bytes check = Sha1().update(pw.bytes()).update(pkcs8).digest();
    encrypted.insert(encrypted.end(), check.begin(), check.end());

    X509SigPtr info(ossl::check(X509_SIG_new(), "X509_SIG_new"));
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    // Both pointers go to parts of info, which frees them; they must not be freed here.
    X509_SIG_getm(info.get(), &algorithm, &value);
    // On success the algorithm owns the OID object, so nothing here releases it.
    ossl::check(X509_ALGOR_set0(algorithm, ossl::check(OBJ_txt2obj(KEY_PROTECTOR_OID, 1), "OBJ_txt2obj"), V_ASN1_NULL,
                                nullptr),
                "X509_ALGOR_set0");
    // Copies the bytes, so encrypted may go out of scope afterwards.
    ossl::check(ASN1_OCTET_STRING_set(value, encrypted.data(), narrow<int>(encrypted.size(), "protected key")),
                "ASN1_OCTET_STRING_set");
    return ossl::encode(info.get(), [](const X509_SIG* s, unsigned char** p) { return i2d_X509_SIG(s, p); },
                        "i2d_X509_SIG");
}

Secret JksKeyStore::recoverKey(const Entry& entry, const Secret& password) const {
    // The decoder moves the pointer it is given, hence a local one.
    const unsigned char* p = entry.key.bytes().data();
    X509SigPtr info(d2i_X509_SIG(nullptr, &p, narrow<long>(entry.key.size(), "protected key")));
    if (!info) throw KeyStoreError("The key of " + entry.alias + " is not in the JKS form");
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* value = nullptr;
    X509_SIG_get0(info.get(), &algorithm, &value);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    char text[64];
    // The 1 asks for dotted numbers even where OpenSSL knows a name, to match the constant. Text
    // too long for the buffer is cut, and then cannot equal the shorter constant.
    OBJ_obj2txt(text, sizeof text, oid, 1);
    if (std::string_view(text) != KEY_PROTECTOR_OID)
        throw KeyStoreError("Unsupported key protection algorithm: " + std::string(text));
    const std::span<const std::uint8_t> encrypted(ASN1_STRING_get0_data(value),
                                                  static_cast<std::size_t>(ASN1_STRING_length(value)));
    // Salt and check alone take 40 bytes. With fewer, the length of the body below would wrap
    // around; exactly 40 leaves an empty body.
    if (encrypted.size() < 2 * SHA1_LENGTH) throw KeyStoreError("The key of " + entry.alias + " is truncated");
    const auto salt = encrypted.first(SHA1_LENGTH);
    // Of 90 bytes, 0 to 19 are the salt, 20 to 69 the body and 70 to 89 the check.
    const auto body = encrypted.subspan(SHA1_LENGTH, encrypted.size() - 2 * SHA1_LENGTH);
    const auto check = encrypted.last(SHA1_LENGTH);

    const Secret pw = passwordBytes(password);
    Secret plain = Secret::zeros(body.size());
    Sha1Block stream;
    std::copy(salt.begin(), salt.end(), stream.begin());
    // The same chain as in protectKey, step for step; XORing with it a second time gives back the
    // plain bytes. A change to either loop makes stored keys unreadable.
    for (std::size_t done = 0; done < body.size(); done += SHA1_LENGTH) {
        Sha1().update(pw.bytes()).update(stream).digestInto(stream.data());
        for (std::size_t k = 0; k < SHA1_LENGTH && done + k < body.size(); ++k)
            plain.data()[done + k] = static_cast<std::uint8_t>(body[done + k] ^ stream[k]);
    }
    OPENSSL_cleanse(stream.data(), stream.size());
    const Bytes computed = Sha1().update(pw.bytes()).update(plain.bytes()).digest();
    // A wrong password yields plausible-looking noise, and this comparison keeps it from being
    // returned as a key. A damaged body or check fails the same way, so the two causes cannot be
    // told apart.
    if (!std::equal(computed.begin(), computed.end(), check.begin()))
        throw KeyStoreError("Cannot recover key: the password does not unlock the key of " + entry.alias);
    return plain;
}

}  // namespace platform::keystore
