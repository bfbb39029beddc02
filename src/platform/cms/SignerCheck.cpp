/*
 * Checks one chosen signer of a CMS package against a certificate supplied by the caller,
 * returning normally on success and throwing CmsError on refusal. verifySigner decodes the
 * package, settles where the content comes from, checks the signed attributes with their
 * signature, and then runs the content through OpenSSL's digest BIOs for the final comparison.
 * Failed OpenSSL calls end in refuse, which adds the library's own reason.
 */
#include "platform/cms/SignerCheck.hpp"

#include <array>
#include <limits>
#include <string>

#include <openssl/cms.h>
#include <openssl/err.h>

#include "platform/OpenSsl.hpp"
#include "platform/cms/Attribute.hpp"

namespace platform::cms {

namespace {

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CDeleter<CMS_ContentInfo_free>>;

// Takes the newest queue entry as the reason, then empties the queue so that a later failure on
// this thread does not report it again.
[[noreturn]] void refuse(const std::string& what) {
    const unsigned long code = ERR_peek_last_error();
    std::string reason = what;
    if (code != 0) {
        std::array<char, 256> text{};
        ERR_error_string_n(code, text.data(), text.size());
        reason += ": ";
        reason += text.data();
    }
    ERR_clear_error();
    throw CmsError(reason);
}

// Frees the digest BIOs that CMS_dataInit put in front of `upto`, leaving
// `upto` (the caller's) in place.
void freeUpTo(BIO* chain, BIO* upto) {
    while (chain != nullptr && chain != upto) {
        BIO* next = BIO_pop(chain);
        BIO_free(chain);
        chain = next;
    }
}

}  // namespace

void verifySigner(std::span<const std::uint8_t> package, std::size_t index, const X509Certificate& certificate,
                  std::optional<std::span<const std::uint8_t>> content) {
    if (package.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) throw CmsError("package too large");
    const unsigned char* p = package.data();
    const CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(package.size())));
    if (!cms) refuse("not a CMS package");
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (signers == nullptr || index >= static_cast<std::size_t>(sk_CMS_SignerInfo_num(signers)))
        throw CmsError("no such signer");
    // Borrowed from cms, which keeps ownership.
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, static_cast<int>(index));

    ossl::BioPtr detached;
    if (content) {
        if (content->size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw CmsError("content too large");
        // The BIO reads the caller's bytes in place, and its length is an int, hence the limit
        // above.
        detached.reset(BIO_new_mem_buf(content->data(), static_cast<int>(content->size())));
        if (!detached) refuse("BIO_new_mem_buf");
    } else {
        ASN1_OCTET_STRING** own = CMS_get0_content(cms.get());
        if (own == nullptr || *own == nullptr) throw CmsError("the package carries no content to check");
    }

    // Supplies the public key for the verify calls below, so it has to come first.
    CMS_SignerInfo_set1_signer_cert(signer, certificate.native());
    // A negative count means no signed attributes; CMS_SignerInfo_verify_content then checks the
    // signature directly against the content's digest.
    if (CMS_signed_get_attr_count(signer) >= 0) {
        // With -3 the lookup yields null unless the attribute occurs once with exactly one value,
        // so a duplicate is refused like an absent one.
        const auto* type = static_cast<const ASN1_OBJECT*>(
            CMS_signed_get0_data_by_OBJ(signer, OBJ_nid2obj(NID_pkcs9_contentType), -3, V_ASN1_OBJECT));
        if (type == nullptr) throw CmsError("the content-type attribute is missing");
        if (OBJ_cmp(type, CMS_get0_eContentType(cms.get())) != 0)
            throw CmsError("content-type attribute value does not match eContentType");
        if (CMS_SignerInfo_verify(signer) != 1) refuse("the signature does not verify");
    }

    // The digests of the content, as CMS_verify computes them.
    BIO* chain = CMS_dataInit(cms.get(), detached.get());
    if (chain == nullptr) refuse("CMS_dataInit");
    std::array<char, 4096> buffer{};
    // Reading is what feeds the digest BIOs; the bytes themselves are dropped.
    while (BIO_read(chain, buffer.data(), static_cast<int>(buffer.size())) > 0) {
    }
    const int r = CMS_SignerInfo_verify_content(signer, chain);
    // The detached BIO belongs to its smart pointer, so freeing the whole chain would free it
    // twice. Freeing precedes the test of r because refuse throws.
    if (detached) freeUpTo(chain, detached.get());
    else BIO_free_all(chain);
    if (r != 1) refuse("the content does not match the signature");
    ERR_clear_error();
}

}  // namespace platform::cms
