/*
 * Wraps an OpenSSL certificate handle and turns its parts into plain C++ values: names as text,
 * dates, OIDs, flags and DER bytes. The factories parse DER or PEM, or take a further reference to
 * an existing handle, and hand the result to one constructor, which fills OpenSSL's extension
 * cache and stores the whole encoding in der_. The getters then read that shared handle, while the
 * TBS bytes and the hash come from der_. File-local helpers do the formatting, so subject, issuer
 * and alternative names go through the same routines. OpenSSL's error queue is cleared around
 * parsing and verifying, so that stale entries are neither misread nor left behind.
 */
#include "platform/X509Certificate.hpp"

#include "platform/Ascii.hpp"
#include "platform/Der.hpp"
#include "platform/codec/Hex.hpp"
#include "platform/Narrow.hpp"

#include <climits>
#include <cstdio>
#include <ctime>

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

namespace platform {

namespace {

std::string objectText(const ASN1_OBJECT* obj) {
    char buf[128];
    const int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
    if (n <= 0) return {};
    // OBJ_obj2txt returns the full text length without the terminator, even when the buffer was
    // too small. A length of 127 still fits in buf; 128 would have lost its last character to the
    // terminator and takes the second pass.
    if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
    // One extra byte leaves room for the terminator, which the resize below cuts off again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    OBJ_obj2txt(big.data(), n + 1, obj, 1);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

using ossl::encode;

// The nine attribute types that RFC 2253 gives a short keyword. Null tells avaText to fall back to
// the dotted OID and a hex value, so adding a keyword here changes the text of existing names.
const char* rfc2253Keyword(int nid) {
    switch (nid) {
        case NID_commonName: return "CN";
        case NID_countryName: return "C";
        case NID_localityName: return "L";
        case NID_stateOrProvinceName: return "ST";
        case NID_organizationName: return "O";
        case NID_organizationalUnitName: return "OU";
        case NID_streetAddress: return "STREET";
        case NID_domainComponent: return "DC";
        case NID_userId: return "UID";
        default: return nullptr;
    }
}

// String types whose content can be written as text. NUMERICSTRING is absent, so avaText writes it
// as hex, while readableAvaText admits it by a test of its own.
bool isDirectoryString(int type) {
    switch (type) {
        case V_ASN1_PRINTABLESTRING:
        case V_ASN1_T61STRING:
        case V_ASN1_IA5STRING:
        case V_ASN1_GENERALSTRING:
        case V_ASN1_BMPSTRING:
        case V_ASN1_UTF8STRING: return true;
        default: return false;
    }
}

std::string escapeValue(const std::string& value) {
    static constexpr std::string_view escapees = ",=+<>#;\"\\";
    std::string out;
    for (char c : value) {
        // A zero byte is written as a backslash and two hex digits, so the text holds no raw NUL
        // that could cut it short when read as a C string.
        if (c == '\0') {
            out += "\\00";
            continue;
        }
        if (escapees.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    // Leading and trailing blanks are escaped too.
    std::size_t lead = 0;
    while (lead < out.size() && (out[lead] == ' ' || out[lead] == '\r')) ++lead;
    // Stopping at lead keeps a value made up of blanks from being counted from both ends. For two
    // spaces lead is 2 and trail stays 2, and each space gets one backslash.
    std::size_t trail = out.size();
    while (trail > lead && (out[trail - 1] == ' ' || out[trail - 1] == '\r')) --trail;
    if (lead == 0 && trail == out.size()) return out;
    std::string framed;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i < lead || i >= trail) framed += '\\';
        framed += out[i];
    }
    return framed;
}

// The value's DER in hex, for attributes that have no text form.
std::string derHexOf(const ASN1_STRING* data) {
    ossl::Asn1TypePtr any(ASN1_TYPE_new());
    if (!any) return {};
    // ASN1_TYPE_set takes ownership of the string it is given, and data still belongs to the
    // certificate's name. The duplicate keeps the same memory from being freed twice.
    ASN1_STRING* copy = ASN1_STRING_dup(data);
    if (copy == nullptr) return {};
    ASN1_TYPE_set(any.get(), ASN1_STRING_type(data), copy);
    return hex::encode(encode(any.get(), [](const ASN1_TYPE* t, unsigned char** p) { return i2d_ASN1_TYPE(t, p); }));
}

// One attribute as "keyword=value". An e-mail address has no RFC 2253 keyword, so it comes out as
// "1.2.840.113549.1.9.1=#16...", where 16 is the tag of its IA5String; readableAvaText writes the
// same entry as "EMAILADDRESS=...".
std::string avaText(const X509_NAME_ENTRY* entry) {
    const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(entry);
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    const char* keyword = rfc2253Keyword(OBJ_obj2nid(obj));
    if (keyword != nullptr && isDirectoryString(ASN1_STRING_type(data)))
        return std::string(keyword) + "=" + escapeValue(ossl::utf8Of(data));
    // Unknown attribute or non-string value: the value's DER in hex.
    return (keyword != nullptr ? std::string(keyword) : objectText(obj)) + "=#" + derHexOf(data);
}

// Chooses the form by length: 4 bytes give dotted decimal, 16 bytes give eight hex groups, and any
// other length is written as plain hex rather than rejected.
std::string ipText(const ASN1_OCTET_STRING* ip) {
    const unsigned char* p = ASN1_STRING_get0_data(ip);
    const int n = ASN1_STRING_length(ip);
    char buf[64];
    if (n == 4) {
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
        return buf;
    }
    if (n == 16) {
        std::string out;
        for (int i = 0; i < 16; i += 2) {
            // Each group drops its leading zeros, but runs of zero groups are not shortened to
            // "::". The loopback address reads "0:0:0:0:0:0:0:1", which matters to whoever
            // compares these strings.
            std::snprintf(buf, sizeof buf, "%x", (p[i] << 8) | p[i + 1]);
            if (i) out += ':';
            out += buf;
        }
        return out;
    }
    return hex::encode(std::span<const std::uint8_t>(p, static_cast<std::size_t>(n)));
}

// Keeps the order of the extension and pairs each value with OpenSSL's GEN_ type number. The type
// selects which member of the union d is valid, so a case must read the member that belongs to its
// type.
std::vector<AlternativeName> alternativeNames(const GENERAL_NAMES* names) {
    std::vector<AlternativeName> out;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        AlternativeName alt{name->type, std::string()};
        switch (name->type) {
            case GEN_EMAIL:
            case GEN_DNS:
            case GEN_URI: alt.value = ossl::utf8Of(name->d.ia5); break;
            case GEN_DIRNAME: alt.value = rfc2253Name(name->d.directoryName); break;
            case GEN_IPADD: alt.value = ipText(name->d.iPAddress); break;
            case GEN_RID: alt.value = objectText(name->d.registeredID); break;
            default:
                // Kinds without a text form here, such as otherName, carry the DER of the whole
                // GeneralName as raw bytes in the string. Callers must look at the type before
                // they treat the value as text.
                alt.value = encode(name, [](const GENERAL_NAME* g, unsigned char** p) { return i2d_GENERAL_NAME(g, p); });
        }
        out.push_back(std::move(alt));
    }
    return out;
}

// Formats in UTC with gmtime_r, which writes to the local tm instead of a shared static buffer, so
// concurrent calls do not disturb one another. Fractions of a second are dropped.
std::string utcText(DateValue when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(when));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Decodes an extension by NID: absent when missing, throws when it is
// there but malformed or present more than once.
template <typename T>
std::unique_ptr<T, void (*)(T*)> decodeExtension(X509* x, int nid, void (*free)(T*), const char* what) {
    // X509_get_ext_d2i returns null in several cases and tells them apart through crit: -1 means
    // the extension is not there, -2 that it occurs more than once, and 0 or 1 that it was found
    // but could not be decoded. A null with anything but -1 is therefore an error.
    int crit = 0;
    ERR_clear_error();
    auto* value = static_cast<T*>(X509_get_ext_d2i(x, nid, &crit, nullptr));
    if (value == nullptr && crit != -1) {
        ERR_clear_error();
        throw CertificateParsingError(std::string("invalid ") + what + " extension");
    }
    // The caller owns the decoded value through the matching free function; for an absent
    // extension the pointer is null, which unique_ptr does not pass to the deleter.
    return {value, free};
}

// Two kinds of empty answer: no value when the certificate has no extensions at all, and an empty
// list when it has some but none with the wanted criticality.
std::optional<std::vector<std::string>> extensionOids(const X509* x, bool critical) {
    const int n = X509_get_ext_count(x);
    if (n <= 0) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        X509_EXTENSION* ext = X509_get_ext(x, i);
        if ((X509_EXTENSION_get_critical(ext) != 0) == critical) out.push_back(objectText(X509_EXTENSION_get_object(ext)));
    }
    return out;
}

// Expands a BIT STRING into flags, highest bit of each byte first. The byte A0 with 5 unused bits
// gives 8 flags, cut to the three values true, false, true.
std::optional<std::vector<bool>> bitsOf(const ASN1_BIT_STRING* bits) {
    if (bits == nullptr) return std::nullopt;
    const unsigned char* p = ASN1_STRING_get0_data(bits);
    const int n = ASN1_STRING_length(bits);
    std::vector<bool> out;
    for (int i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) out.push_back(((p[i] >> b) & 1) != 0);
    // The encoding's unused trailing bits are not part of the value.
    const int unused = static_cast<int>(bits->flags & 0x07);
    // The low three flag bits hold the unused count only when ASN1_STRING_FLAG_BITS_LEFT is set.
    // The size test keeps the subtraction from wrapping around on an empty string.
    if ((bits->flags & ASN1_STRING_FLAG_BITS_LEFT) != 0 && unused <= static_cast<int>(out.size()))
        out.resize(out.size() - static_cast<std::size_t>(unused));
    return out;
}

// Adds eight keywords for display and leaves the others to rfc2253Keyword, so both name forms
// agree on the common attributes.
const char* readableKeyword(int nid) {
    switch (nid) {
        case NID_title: return "T";
        case NID_dnQualifier: return "DNQ";
        case NID_surname: return "SURNAME";
        case NID_givenName: return "GIVENNAME";
        case NID_initials: return "INITIALS";
        case NID_generationQualifier: return "GENERATION";
        case NID_pkcs9_emailAddress: return "EMAILADDRESS";
        case NID_serialNumber: return "SERIALNUMBER";
        default: return rfc2253Keyword(nid);
    }
}

// Quotes the whole value where escapeValue would use backslashes: "Acme, Inc." is put in quotation
// marks with its comma untouched. Blanks at either end, two spaces in a row, line breaks and the
// listed specials trigger it; an empty value stays unquoted.
std::string quotedIfNeeded(const std::string& value) {
    static constexpr std::string_view specials = ",+=<>#;\"\\\n\r";
    bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    for (std::size_t i = 0; !quote && i < value.size(); ++i)
        quote = specials.find(value[i]) != std::string_view::npos ||
                (value[i] == ' ' && i + 1 < value.size() && value[i + 1] == ' ');
    if (!quote) return value;
    std::string out = "\"";
    for (char c : value) {
        // Inside the quotes just the quotation mark and the backslash need escaping, since they
        // alone could end the value early or change the next character.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Differs from avaText in that an unknown attribute keeps a readable value: its OID stands before
// the text, and hex is used just for non-string types.
std::string readableAvaText(const X509_NAME_ENTRY* entry) {
    const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(entry);
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    const char* keyword = readableKeyword(OBJ_obj2nid(obj));
    std::string out = keyword != nullptr ? std::string(keyword) : objectText(obj);
    out += '=';
    if (isDirectoryString(ASN1_STRING_type(data)) || ASN1_STRING_type(data) == V_ASN1_NUMERICSTRING)
        return out + quotedIfNeeded(ossl::utf8Of(data));
    return out + "#" + derHexOf(data);
}

// RDNs from last to first; entries of one RDN keep their order.
std::string joinedName(const X509_NAME* name, std::string_view rdnSeparator, std::string_view avaSeparator,
                       std::string (*ava)(const X509_NAME_ENTRY*)) {
    // The entries form a flat list in which those of one RDN carry the same set number. With C=US,
    // O=Acme and a last RDN of CN=x and UID=7, the RFC 2253 form is "CN=x+UID=7,O=Acme,C=US".
    std::string out;
    int end = X509_NAME_entry_count(name);
    while (end > 0) {
        const int set = X509_NAME_ENTRY_set(X509_NAME_get_entry(name, end - 1));
        // Walks back to the first entry of the RDN that ends at end, so the inner loop can run
        // forward. Setting end to begin afterwards moves at least one entry back each time, which
        // makes the outer loop finish.
        int begin = end - 1;
        while (begin > 0 && X509_NAME_ENTRY_set(X509_NAME_get_entry(name, begin - 1)) == set) --begin;
        if (!out.empty()) out += rdnSeparator;
        for (int i = begin; i < end; ++i) {
            if (i > begin) out += avaSeparator;
            out += ava(X509_NAME_get_entry(name, i));
        }
        end = begin;
    }
    return out;
}

}  // namespace

// ASN1_TIME_to_tm reads a null pointer as the current time, so null must be refused first or a
// missing date would pass as "now". timegm takes the fields as UTC; mktime would shift them by the
// local time zone.
DateValue timeOf(const ASN1_TIME* t) {
    std::tm tm{};
    if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) throw CertificateParsingError("invalid validity time");
    return DateValue(std::chrono::seconds(timegm(&tm)));
}

// The compact form, with separators "," and "+" and backslash escapes. x500Text walks the name in
// the same order but uses ", " and " + " and quoting, so the two texts are not interchangeable as
// lookup keys.
std::string rfc2253Name(const X509_NAME* name) { return joinedName(name, ",", "+", avaText); }

std::string x500Text(const X509_NAME* name) { return joinedName(name, ", ", " + ", readableAvaText); }

// Searches in encoding order, while the name texts run from last to first. With several common
// names this is thus the one that stands rightmost in those texts. The value is returned without
// escaping.
std::optional<std::string> firstCommonName(const X509_NAME* name) {
    const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (i < 0) return std::nullopt;
    return ossl::utf8Of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
}

// Takes over the reference held by x509. A null handle is refused here, so the methods can use
// x509_ without testing it.
X509Certificate::X509Certificate(ossl::X509Ptr x509) : x509_(std::move(x509)) {
    if (!x509_) throw CertificateParsingError("no certificate");
    // Decode the extensions now so later const reads never race on the cache.
    X509_check_purpose(x509_.get(), -1, 0);
    // Decoding the extensions may leave entries in the thread's error queue, which an unrelated
    // later OpenSSL call could take for its own.
    ERR_clear_error();
    der_ = encode(x509_.get(), [](const X509* c, unsigned char** p) { return i2d_X509(c, p); });
}

// Both objects end up on the same OpenSSL certificate, each with a counted reference of its own;
// the DER bytes are copied.
X509Certificate::X509Certificate(Shared, const X509Certificate& other) : x509_(other.share()), der_(other.der_) {}

X509Certificate::~X509Certificate() = default;

X509CertificatePtr X509Certificate::fromDer(std::span<const std::uint8_t> der) {
    // d2i_X509 moves the pointer it is given, so it gets a local copy. Empty input skips the call
    // and fails with the same error as malformed bytes.
    const unsigned char* p = der.data();
    ERR_clear_error();
    X509* x = der.empty() ? nullptr : d2i_X509(nullptr, &p, narrow<long>(der.size(), "certificate DER"));
    if (x == nullptr) {
        ERR_clear_error();
        throw CertificateParsingError("could not parse certificate: not an X.509 DER encoding");
    }
    return std::make_shared<const X509Certificate>(ossl::X509Ptr(x));
}

X509CertificatePtr X509Certificate::fromPem(std::string_view pem) {
    // An empty view may have no storage, which the memory BIO refuses.
    ossl::BioPtr bio(
        ossl::check(BIO_new_mem_buf(pem.empty() ? "" : pem.data(), narrow<int>(pem.size(), "PEM text")),
                    "BIO_new_mem_buf"));
    ERR_clear_error();
    // Reads up to the first certificate block and ignores what follows it; allFromPem is the one
    // that goes on to the end.
    X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (x == nullptr) {
        ERR_clear_error();
        throw CertificateParsingError("could not parse certificate: no PEM certificate");
    }
    return std::make_shared<const X509Certificate>(ossl::X509Ptr(x));
}

std::vector<X509CertificatePtr> X509Certificate::allFromPem(std::string_view pem) {
    ossl::BioPtr bio(
        ossl::check(BIO_new_mem_buf(pem.empty() ? "" : pem.data(), narrow<int>(pem.size(), "PEM text")),
                    "BIO_new_mem_buf"));
    std::vector<X509CertificatePtr> out;
    // The BIO keeps its position between calls, so each round continues after the block just read.
    // Text without any certificate gives an empty list, not an error, unlike fromPem.
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        out.push_back(std::make_shared<const X509Certificate>(ossl::X509Ptr(x)));
    // The loop ends on "no start line"; anything else is a damaged block.
    const unsigned long err = ERR_peek_last_error();
    ERR_clear_error();
    // One damaged block fails the whole call, and the certificates read before it are discarded
    // with out.
    if (err != 0 && ERR_GET_REASON(err) != PEM_R_NO_START_LINE)
        throw CertificateParsingError("could not parse certificate: damaged PEM block");
    return out;
}

X509CertificatePtr X509Certificate::fromX509(X509* x509) {
    if (x509 == nullptr) throw CertificateParsingError("no certificate");
    // The smart pointer releases one reference when it dies. Taking another first leaves the
    // caller's own reference untouched, so the caller must still free it.
    X509_up_ref(x509);
    return std::make_shared<const X509Certificate>(ossl::X509Ptr(x509));
}

ossl::X509Ptr X509Certificate::share() const {
    X509_up_ref(x509_.get());
    return ossl::X509Ptr(x509_.get());
}

// Steps into the outer SEQUENCE and returns its first element with header and content, the bytes
// that the signature covers. If the outer header is 30 82 and two length bytes, start is at offset
// 4.
std::vector<std::uint8_t> X509Certificate::getTBSCertificate() const {
    // The first element of the outer SEQUENCE, as it was encoded.
    const unsigned char* p = der_.data();
    long length = 0;
    int tag = 0;
    int cls = 0;
    // ASN1_get_object moves p past the tag and length and sets bit 0x80 in its result on a bad
    // header or a length beyond the limit.
    if (ASN1_get_object(&p, &length, &tag, &cls, narrow<long>(der_.size(), "certificate DER")) & 0x80)
        throw CertificateParsingError("invalid certificate encoding");
    // Kept before the second call moves p to the content, because the inner header belongs to the
    // result.
    const unsigned char* start = p;
    const long remaining = static_cast<long>(der_.data() + der_.size() - p);
    if (ASN1_get_object(&p, &length, &tag, &cls, remaining) & 0x80)
        throw CertificateParsingError("invalid certificate encoding");
    return {start, p + length};
}

// The encoding counts from zero: a stored 2 means version 3, and 0, the default when the field is
// left out, means version 1.
int X509Certificate::getVersion() const { return static_cast<int>(X509_get_version(x509_.get())) + 1; }

BigInteger X509Certificate::getSerialNumber() const {
    return BigInteger::fromAsn1(X509_get0_serialNumber(x509_.get()));
}

std::string X509Certificate::getIssuerName() const { return rfc2253Name(X509_get_issuer_name(x509_.get())); }
std::string X509Certificate::getSubjectName() const { return rfc2253Name(X509_get_subject_name(x509_.get())); }
std::string X509Certificate::getIssuerDN() const { return x500Text(X509_get_issuer_name(x509_.get())); }
std::string X509Certificate::getSubjectDN() const { return x500Text(X509_get_subject_name(x509_.get())); }

// Returns the name's DER, which keeps string types and order that the text forms lose.
std::vector<std::uint8_t> X509Certificate::getIssuerEncoded() const {
    return encode(X509_get_issuer_name(x509_.get()), [](const X509_NAME* n, unsigned char** p) { return i2d_X509_NAME(n, p); });
}
std::vector<std::uint8_t> X509Certificate::getSubjectEncoded() const {
    return encode(X509_get_subject_name(x509_.get()), [](const X509_NAME* n, unsigned char** p) { return i2d_X509_NAME(n, p); });
}

std::optional<std::string> X509Certificate::getIssuerCommonName() const {
    return firstCommonName(X509_get_issuer_name(x509_.get()));
}
std::optional<std::string> X509Certificate::getSubjectCommonName() const {
    return firstCommonName(X509_get_subject_name(x509_.get()));
}

std::optional<std::vector<bool>> X509Certificate::getIssuerUniqueID() const {
    const ASN1_BIT_STRING* issuer = nullptr;
    // The pointer is borrowed from the certificate, and stays null when the optional field is
    // missing, which bitsOf turns into no value.
    X509_get0_uids(x509_.get(), &issuer, nullptr);
    return bitsOf(issuer);
}

std::optional<std::vector<bool>> X509Certificate::getSubjectUniqueID() const {
    const ASN1_BIT_STRING* subject = nullptr;
    X509_get0_uids(x509_.get(), nullptr, &subject);
    return bitsOf(subject);
}

DateValue X509Certificate::getNotBefore() const { return timeOf(X509_get0_notBefore(x509_.get())); }
DateValue X509Certificate::getNotAfter() const { return timeOf(X509_get0_notAfter(x509_.get())); }

void X509Certificate::checkValidity() const {
    checkValidity(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

// Both bounds are inclusive, to the millisecond. With a NotAfter of 12:00:00, a time of
// 12:00:00.000 passes and 12:00:00.001 is expired. The start is tested first, so an early time is
// reported as not yet valid.
void X509Certificate::checkValidity(DateValue at) const {
    const DateValue notBefore = getNotBefore();
    if (at < notBefore) throw CertificateNotYetValidError("NotBefore: " + utcText(notBefore));
    const DateValue notAfter = getNotAfter();
    if (at > notAfter) throw CertificateExpiredError("NotAfter: " + utcText(notAfter));
}

std::optional<std::vector<bool>> X509Certificate::getKeyUsage() const {
    // Must come before the read below: without the extension X509_get_key_usage returns all bits
    // set, which would look like a certificate allowed every use.
    if ((X509_get_extension_flags(x509_.get()) & EXFLAG_KUSAGE) == 0) return std::nullopt;
    const std::uint32_t ku = X509_get_key_usage(x509_.get());
    // Listed in the bit order of the KeyUsage extension, since callers read the result by
    // position: index 0 is digitalSignature, 5 is keyCertSign and 8 is decipherOnly. OpenSSL's
    // masks are not in that numeric order.
    static constexpr std::uint32_t bits[9] = {KU_DIGITAL_SIGNATURE, KU_NON_REPUDIATION, KU_KEY_ENCIPHERMENT,
                                              KU_DATA_ENCIPHERMENT, KU_KEY_AGREEMENT,   KU_KEY_CERT_SIGN,
                                              KU_CRL_SIGN,          KU_ENCIPHER_ONLY,   KU_DECIPHER_ONLY};
    std::vector<bool> out(9);
    for (std::size_t i = 0; i < 9; ++i) out[i] = (ku & bits[i]) != 0;
    return out;
}

// Gives the purposes as dotted OIDs in their encoded order, such as "1.3.6.1.5.5.7.3.1" for server
// authentication.
std::optional<std::vector<std::string>> X509Certificate::getExtendedKeyUsage() const {
    auto eku = decodeExtension<EXTENDED_KEY_USAGE>(x509_.get(), NID_ext_key_usage, EXTENDED_KEY_USAGE_free, "extended key usage");
    if (!eku) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < sk_ASN1_OBJECT_num(eku.get()); ++i) out.push_back(objectText(sk_ASN1_OBJECT_value(eku.get(), i)));
    return out;
}

// Three kinds of answer: -1 for a certificate that is not a CA, INT_MAX for a CA without a path
// limit, and otherwise the limit itself. A limit of 0 is a real value and must not be confused
// with "none".
int X509Certificate::getBasicConstraints() const {
    if ((X509_get_extension_flags(x509_.get()) & EXFLAG_CA) == 0) return -1;
    const long pathlen = X509_get_pathlen(x509_.get());
    return pathlen < 0 || pathlen > INT_MAX ? INT_MAX : static_cast<int>(pathlen);
}

std::optional<std::vector<AlternativeName>> X509Certificate::getSubjectAlternativeNames() const {
    auto names = decodeExtension<GENERAL_NAMES>(x509_.get(), NID_subject_alt_name, GENERAL_NAMES_free, "subject alternative name");
    if (!names) return std::nullopt;
    return alternativeNames(names.get());
}

std::optional<std::vector<AlternativeName>> X509Certificate::getIssuerAlternativeNames() const {
    auto names = decodeExtension<GENERAL_NAMES>(x509_.get(), NID_issuer_alt_name, GENERAL_NAMES_free, "issuer alternative name");
    if (!names) return std::nullopt;
    return alternativeNames(names.get());
}

// Compares dotted text, so oid has to be in numeric form; a name such as "basicConstraints" finds
// nothing. The result keeps the OCTET STRING wrapper: content 30 00 comes back as 04 02 30 00.
std::optional<std::vector<std::uint8_t>> X509Certificate::getExtensionValue(std::string_view oid) const {
    const int n = X509_get_ext_count(x509_.get());
    for (int i = 0; i < n; ++i) {
        X509_EXTENSION* ext = X509_get_ext(x509_.get(), i);
        if (objectText(X509_EXTENSION_get_object(ext)) != oid) continue;
        return encode(X509_EXTENSION_get_data(ext),
                      [](const ASN1_OCTET_STRING* s, unsigned char** p) { return i2d_ASN1_OCTET_STRING(s, p); });
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> X509Certificate::getPolicyIdentifiers() const {
    // The -1 starts the search before the first extension, so index 0 is included.
    const int at = X509_get_ext_by_NID(x509_.get(), NID_certificate_policies, -1);
    if (at < 0) return std::nullopt;
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(X509_get_ext(x509_.get(), at));
    // The extension's bytes belong to the handle, which outlives this call.
    const std::span<const std::uint8_t> value(ASN1_STRING_get0_data(data),
                                              static_cast<std::size_t>(ASN1_STRING_length(data)));
    using Part = CertificatePoliciesError::Part;
    const auto all = der::readAll(value);
    // Exactly one element may fill the extension, so bytes after the SEQUENCE are refused as well.
    if (all.size() != 1 || !all[0].isSequence())
        throw CertificatePoliciesError(Part::Policies, "certificate policies are not a DER SEQUENCE");
    std::vector<std::string> ids;
    for (const der::Element& information : all[0].children()) {
        der::Reader fields = information.reader();
        if (!information.isSequence() || fields.atEnd())
            throw CertificatePoliciesError(Part::PolicyInformation, "policy information is not a SEQUENCE");
        // Each policy starts with its identifier. Qualifiers may follow it; they are neither read
        // nor checked here.
        const der::Element id = fields.next();
        if (!id.isOid()) throw CertificatePoliciesError(Part::Identifier, "not an OBJECT IDENTIFIER");
        ids.push_back(id.oid());
    }
    return ids;
}

std::optional<std::vector<std::string>> X509Certificate::getCriticalExtensionOIDs() const {
    return extensionOids(x509_.get(), true);
}
std::optional<std::vector<std::string>> X509Certificate::getNonCriticalExtensionOIDs() const {
    return extensionOids(x509_.get(), false);
}

// The flag is set while OpenSSL decodes the extensions, which the constructor triggers. It says
// that a critical extension is present which OpenSSL itself does not handle.
bool X509Certificate::hasUnsupportedCriticalExtension() const {
    return (X509_get_extension_flags(x509_.get()) & EXFLAG_CRITICAL) != 0;
}

ossl::EvpPkeyPtr X509Certificate::getPublicKey() const {
    EVP_PKEY* key = X509_get0_pubkey(x509_.get());
    if (key == nullptr) {
        ERR_clear_error();
        throw CertificateParsingError("unsupported or invalid public key");
    }
    // X509_get0_pubkey lends a key that belongs to the certificate. The added reference lets the
    // returned pointer outlive this object.
    EVP_PKEY_up_ref(key);
    return ossl::EvpPkeyPtr(key);
}

// Encodes the whole SubjectPublicKeyInfo, algorithm identifier included, not just the key bits.
// The key itself need not be of a kind OpenSSL can load, as it must for getPublicKey.
std::vector<std::uint8_t> X509Certificate::getPublicKeyEncoded() const {
    return encode(X509_get_X509_PUBKEY(x509_.get()), [](const X509_PUBKEY* k, unsigned char** p) { return i2d_X509_PUBKEY(k, p); });
}

std::string X509Certificate::getSigAlgOID() const {
    const X509_ALGOR* alg = nullptr;
    X509_get0_signature(nullptr, &alg, x509_.get());
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return objectText(obj);
}

// Builds "<digest>with<key>", for example "SHA256withRSA" for sha256WithRSAEncryption. Algorithms
// with no separate digest, such as Ed25519, fall through to the dotted OID.
std::string X509Certificate::getSigAlgName() const {
    const int nid = X509_get_signature_nid(x509_.get());
    // Tested first because the PSS digest sits in the parameters, not in the OID; the lookup below
    // would find none and leave just the OID.
    if (nid == NID_rsassaPss) return "RSASSA-PSS";
    int digest = NID_undef;
    int key = NID_undef;
    if (nid != NID_undef && OBJ_find_sigid_algs(nid, &digest, &key) == 1 && digest != NID_undef) {
        std::string name = OBJ_nid2sn(digest);
        name = ascii::toUpper(name);
        // Drops "2-" so that "SHA2-256" reads "SHA256". Testing both characters leaves "SHA224"
        // and "SHA3-256" as they are.
        if (name.rfind("SHA", 0) == 0 && name.size() > 4 && name[3] == '2' && name[4] == '-') name.erase(3, 2);  // SHA2-256
        std::string keyName = key == NID_rsaEncryption ? "RSA" : key == NID_X9_62_id_ecPublicKey ? "ECDSA"
                            : key == NID_dsa ? "DSA" : OBJ_nid2sn(key);
        return name + "with" + keyName;
    }
    return getSigAlgOID();
}

std::optional<std::vector<std::uint8_t>> X509Certificate::getSigAlgParams() const {
    const X509_ALGOR* alg = nullptr;
    X509_get0_signature(nullptr, &alg, x509_.get());
    int type = 0;
    const void* value = nullptr;
    X509_ALGOR_get0(nullptr, &type, &value, alg);
    // Absent parameters differ from an explicit NULL: the first gives no value, the second, usual
    // with RSA, gives the bytes 05 00.
    if (type == V_ASN1_UNDEF) return std::nullopt;
    ASN1_TYPE* any = ASN1_TYPE_new();
    if (any == nullptr) throw ossl::OpenSslError("ASN1_TYPE_new");
    ossl::Asn1TypePtr owner(any);
    // ASN1_TYPE_set1 copies the value.
    ossl::check(ASN1_TYPE_set1(any, type, value), "ASN1_TYPE_set1");
    return encode(any, [](const ASN1_TYPE* t, unsigned char** p) { return i2d_ASN1_TYPE(t, p); });
}

// The bare signature bytes, without the BIT STRING's tag, length and unused-bit count.
std::vector<std::uint8_t> X509Certificate::getSignature() const {
    const ASN1_BIT_STRING* sig = nullptr;
    X509_get0_signature(&sig, nullptr, x509_.get());
    const unsigned char* p = ASN1_STRING_get0_data(sig);
    return {p, p + ASN1_STRING_length(sig)};
}

// Checks the signature against the key and nothing else: dates, names and extensions are not
// looked at. A null key is reported the same way as a mismatch.
void X509Certificate::verify(EVP_PKEY* key) const {
    ERR_clear_error();
    if (key == nullptr || X509_verify(x509_.get(), key) != 1) {
        ERR_clear_error();
        throw SignatureError("Signature does not match.");
    }
}

std::string X509Certificate::toString() const {
    ossl::BioPtr bio(ossl::check(BIO_new(BIO_s_mem()), "BIO_new"));
    // Removing ASN1_STRFLGS_ESC_MSB keeps non-ASCII characters in names as they are instead of
    // turning their bytes into hex escapes.
    X509_print_ex(bio.get(), x509_.get(), XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB, 0);
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into the string before bio goes out of
    // scope.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n > 0 ? n : 0));
}

// Polynomial hash over the signed bytes, starting at 1. Bytes 30 82 give 31 + 48 = 79, then 79 *
// 31 - 126 = 2323. The sum is kept unsigned because it wraps around on real certificates, and
// signed overflow would be undefined.
std::int32_t X509Certificate::hashCode() const {
    std::uint32_t h = 1;
    for (auto b : der_) h = 31 * h + static_cast<std::uint32_t>(static_cast<std::int8_t>(b));
    return static_cast<std::int32_t>(h);
}

}  // namespace platform
