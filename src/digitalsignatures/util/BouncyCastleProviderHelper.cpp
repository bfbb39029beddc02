/*
 * Converts certificates and names between OpenSSL's objects and the program's own types, and
 * writes names as text. Each public operation calls ensureRegistered before its own work. getName
 * prefers a common name and falls back to wholeName; both routes share escaped, so special
 * characters look the same in either result.
 */
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "platform/Narrow.hpp"

#include <openssl/err.h>

namespace digitalsignatures::util {

namespace {

// Gives the short keyword for an attribute type, or null for one not listed, which makes wholeName
// write the type as a dotted number.
const char* keywordOf(int nid) {
    switch (nid) {
        case NID_countryName: return "C";
        case NID_organizationName: return "O";
        case NID_organizationalUnitName: return "OU";
        case NID_commonName: return "CN";
        case NID_localityName: return "L";
        case NID_stateOrProvinceName: return "ST";
        case NID_title: return "T";
        case NID_serialNumber: return "SERIALNUMBER";
        case NID_streetAddress: return "STREET";
        case NID_pkcs9_emailAddress: return "E";
        case NID_domainComponent: return "DC";
        case NID_userId: return "UID";
        case NID_surname: return "SURNAME";
        case NID_givenName: return "GIVENNAME";
        case NID_initials: return "INITIALS";
        case NID_generationQualifier: return "GENERATION";
        case NID_dnQualifier: return "DN";
        case NID_pseudonym: return "Pseudonym";
        case NID_businessCategory: return "BusinessCategory";
        case NID_postalCode: return "PostalCode";
        default: return nullptr;
    }
}

// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never equal an
// ASCII one. For example, "#1, a" becomes "\#1\, a".
std::string escaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case ',': case '"': case '\\': case '+': case '=': case '<': case '>': case ';':
                out += '\\';
                break;
            default: break;
        }
        // "#" matters at the start alone, and a space at either end. A value of one space meets
        // both space conditions but still gets a single backslash.
        if ((c == '#' && i == 0) || (c == ' ' && (i == 0 || i + 1 == value.size()))) out += '\\';
        out += c;
    }
    return out;
}

std::string wholeName(const X509_NAME* name) {
    std::string out;
    int lastSet = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const int set = X509_NAME_ENTRY_set(entry);
        // Entries with the same set number belong to one multi-valued RDN and are joined by "+".
        // Set numbers 0, 1, 1 give the shape "a=x,b=y+c=z".
        if (i > 0) out += set == lastSet ? '+' : ',';
        lastSet = set;
        const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(entry);
        if (const char* keyword = keywordOf(OBJ_obj2nid(obj))) {
            out += keyword;
        } else {
            char buf[128];
            // The final 1 asks for the dotted number even where OpenSSL knows a name for the type.
            OBJ_obj2txt(buf, sizeof buf, obj, 1);
            out += buf;
        }
        out += '=';
        out += escaped(platform::ossl::utf8Of(X509_NAME_ENTRY_get_data(entry)));
    }
    return out;
}

}  // namespace

void BouncyCastleProviderHelper::ensureRegistered() { platform::ossl::ensureProviders(); }

platform::X509CertificatePtr BouncyCastleProviderHelper::getCertificate(const X509* certificate) {
    ensureRegistered();
    if (certificate == nullptr) throw platform::CertificateParsingError("no certificate");
    std::vector<std::uint8_t> bytes;
    try {
        // The certificate is encoded and parsed again, so the result is built from these bytes and
        // not from the caller's X509 object. An encoding failure is turned into the same exception
        // type as a null certificate.
        bytes = platform::ossl::encode(certificate, i2d_X509, "i2d_X509");
    } catch (const platform::ossl::OpenSslError&) {
        throw platform::CertificateParsingError("could not encode certificate");
    }
    return platform::X509Certificate::fromDer(bytes);
}

std::string BouncyCastleProviderHelper::getName(const X509_NAME* name) {
    ensureRegistered();
    // The common name comes back as the bare escaped value, without "CN=", whereas wholeName puts
    // a keyword or number before every value.
    if (auto cn = platform::firstCommonName(name)) return escaped(*cn);
    return wholeName(name);
}

std::optional<platform::der::Element> BouncyCastleProviderHelper::toASN1Primitive(std::span<const std::uint8_t> bytes) {
    ensureRegistered();
    return platform::der::readFirst(bytes);
}

platform::ossl::X509NamePtr BouncyCastleProviderHelper::toX500Name(const X509_NAME* name) {
    ensureRegistered();
    return platform::ossl::X509NamePtr(platform::ossl::check(X509_NAME_dup(name), "X509_NAME_dup"));
}

platform::ossl::X509NamePtr BouncyCastleProviderHelper::toX500Principal(std::string_view commonName) {
    ensureRegistered();
    const auto* bytes = reinterpret_cast<const unsigned char*>(commonName.data());
    const int length = platform::narrow<int>(commonName.size(), "common name");
    // Checked as UTF-8 here, then stored as a UTF8String as it stands: the
    // MBSTRING_UTF8 path would also apply X.520's 64-character bound, and
    // "NAME:CPF" names run longer.
    ASN1_STRING* checked = nullptr;
    // This call serves as a test: the string it makes is freed unused, and the original bytes go
    // into the name below.
    if (ASN1_mbstring_copy(&checked, bytes, length, MBSTRING_UTF8, B_ASN1_UTF8STRING) < 0) {
        // OpenSSL's error queue belongs to the thread, so an entry left here could be taken for
        // the failure of a later call.
        ERR_clear_error();
        throw platform::CertificateError("cannot encode common name: not UTF-8");
    }
    ASN1_STRING_free(checked);
    platform::ossl::X509NamePtr name(platform::ossl::check(X509_NAME_new(), "X509_NAME_new"));
    // The plain V_ASN1_UTF8STRING type makes OpenSSL store the bytes unconverted. The -1 appends
    // the entry, and the 0 starts a new RDN.
    platform::ossl::check(X509_NAME_add_entry_by_NID(name.get(), NID_commonName, V_ASN1_UTF8STRING, bytes, length, -1, 0),
                          "X509_NAME_add_entry_by_NID");
    return name;
}

}  // namespace digitalsignatures::util
