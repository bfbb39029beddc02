/*
 * Runs PKCS#11 sessions: opening, login, attribute reads, object searches and signatures, with
 * each module call made through Pkcs11Module::call(), which does the locking and the finalised
 * check. A return code that is not accepted as an answer becomes an exception, so the code after a
 * check() may rely on its results. Searches and signatures are operations that the token keeps per
 * session, started by an Init call and ended by a later one, so the calls of one must not be mixed
 * with those of another on the same session. A Pkcs11ObjectSearch borrows its session by reference
 * and must end before that session moves or closes.
 */
#include "platform/pkcs11/Pkcs11Session.hpp"

#include <utility>

#include "platform/pkcs11/Pkcs11Error.hpp"

namespace platform::pkcs11 {

using F = CK_FUNCTION_LIST;

// CKF_SERIAL_SESSION is added whatever the caller passes, because PKCS#11 refuses C_OpenSession
// without it; a caller may thus give CKF_RW_SESSION alone. When check() throws, the destructor
// does not run, and there is no session to close.
Pkcs11Session::Pkcs11Session(std::shared_ptr<Pkcs11Module> module, CK_SLOT_ID slot, CK_FLAGS flags)
    : module_(std::move(module)), slot_(slot) {
    CK_SESSION_HANDLE h = CK_INVALID_HANDLE;
    check(module_->call(&F::C_OpenSession, slot, flags | CKF_SERIAL_SESSION, nullptr, nullptr, &h), "C_OpenSession");
    handle_ = h;
}

Pkcs11Session::~Pkcs11Session() { close(); }

// The source is left with CK_INVALID_HANDLE, so its destructor closes nothing and the session has
// one owner.
Pkcs11Session::Pkcs11Session(Pkcs11Session&& other) noexcept
    : module_(std::move(other.module_)), slot_(other.slot_),
      handle_(std::exchange(other.handle_, CK_INVALID_HANDLE)) {}

// The session held so far is closed first, since its handle would be lost by the assignment. The
// self-test keeps a self-move from closing the session it should keep.
Pkcs11Session& Pkcs11Session::operator=(Pkcs11Session&& other) noexcept {
    if (this != &other) {
        close();
        module_ = std::move(other.module_);
        slot_ = other.slot_;
        handle_ = std::exchange(other.handle_, CK_INVALID_HANDLE);
    }
    return *this;
}

// Runs from the destructor, so the result of C_CloseSession is dropped instead of thrown. module_
// is null after a move, and resetting the handle makes a second close() do nothing.
void Pkcs11Session::close() noexcept {
    if (handle_ != CK_INVALID_HANDLE && module_ && !module_->finalized())
        module_->call(&F::C_CloseSession, handle_);
    handle_ = CK_INVALID_HANDLE;
}

namespace {

// Gives back the raw code because the callers differ: login() accepts one refusal, while sign()
// has to end its operation before it throws. The PIN goes as pointer and length, so it needs no
// terminating zero.
CK_RV logIn(const Pkcs11Module& module, CK_SESSION_HANDLE session, CK_USER_TYPE user, const Secret& pin) {
    const auto view = pin.view();
    return module.call(&F::C_Login, session, user, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(view.data())),
                       static_cast<CK_ULONG>(view.size()));
}

}  // namespace

void Pkcs11Session::login(const Secret& pin) {
    const CK_RV rv = logIn(*module_, handle_, CKU_USER, pin);
    // Login state belongs to the token and is shared by the process's sessions, so another session
    // may have logged in before. This return therefore does not show that the given PIN is right.
    if (rv == CKR_USER_ALREADY_LOGGED_IN) return;
    check(rv, "C_Login");
}

// The search ends before this returns, even when all() throws, which leaves the session free for
// the next search.
std::vector<CK_OBJECT_HANDLE> Pkcs11Session::findObjects(std::span<CK_ATTRIBUTE> tmpl) const {
    Pkcs11ObjectSearch search(*this, tmpl);
    return search.all();
}

CK_ULONG Pkcs11Session::attributeLength(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    // A null value pointer asks for the length alone.
    CK_ATTRIBUTE a{type, nullptr, 0};
    check(module_->call(&F::C_GetAttributeValue, handle_, object, &a, CK_ULONG{1}), "C_GetAttributeValue");
    return a.ulValueLen;
}

std::optional<std::vector<std::uint8_t>> Pkcs11Session::attributeValue(CK_OBJECT_HANDLE object,
                                                                       CK_ATTRIBUTE_TYPE type,
                                                                       CK_ULONG length) const {
    // The length must be a real one: CK_UNAVAILABLE_INFORMATION is the largest CK_ULONG, and a
    // buffer of that size cannot be made.
    std::vector<std::uint8_t> value(length);
    CK_ATTRIBUTE a{type, value.data(), length};
    check(module_->call(&F::C_GetAttributeValue, handle_, object, &a, CK_ULONG{1}), "C_GetAttributeValue");
    if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION) return std::nullopt;
    // The token may write less than was asked for: with length 256 and an answer of 200, 200 bytes
    // remain. A larger answer is cut to the buffer, so no unwritten bytes are added.
    value.resize(a.ulValueLen <= value.size() ? a.ulValueLen : value.size());
    return value;
}

std::optional<std::vector<std::uint8_t>> Pkcs11Session::attribute(CK_OBJECT_HANDLE object,
                                                                  CK_ATTRIBUTE_TYPE type) const {
    CK_ATTRIBUTE a{type, nullptr, 0};
    const CK_RV rv = module_->call(&F::C_GetAttributeValue, handle_, object, &a, CK_ULONG{1});
    // These two codes are answers about the object and mean absent; other failures throw.
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return std::nullopt;
    check(rv, "C_GetAttributeValue");
    // Must come before the second read, which would take the unavailable marker as a buffer size.
    if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION || a.ulValueLen == 0) return std::nullopt;
    return attributeValue(object, type, a.ulValueLen);
}

namespace {

// One call is enough, as the size is known beforehand. A length other than sizeof(T), the
// unavailable marker included, gives absent, so a partly filled value is not returned.
template <typename T>
std::optional<T> fixedAttribute(const Pkcs11Module& module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                CK_ATTRIBUTE_TYPE type) {
    T value{};
    CK_ATTRIBUTE a{type, &value, sizeof value};
    const CK_RV rv = module.call(&F::C_GetAttributeValue, session, object, &a, CK_ULONG{1});
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return std::nullopt;
    check(rv, "C_GetAttributeValue");
    if (a.ulValueLen != sizeof value) return std::nullopt;
    return value;
}

}  // namespace

std::optional<CK_ULONG> Pkcs11Session::ulongAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    return fixedAttribute<CK_ULONG>(*module_, handle_, object, type);
}

std::optional<bool> Pkcs11Session::boolAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    const auto value = fixedAttribute<CK_BBOOL>(*module_, handle_, object, type);
    if (!value) return std::nullopt;
    return *value != CK_FALSE;
}

std::vector<std::uint8_t> Pkcs11Session::sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE key,
                                              std::span<const std::uint8_t> data, const Secret* contextPin) const {
    CK_MECHANISM m{mechanism, nullptr, 0};
    check(module_->call(&F::C_SignInit, handle_, &m, key), "C_SignInit");
    auto* in = const_cast<CK_BYTE_PTR>(data.data());
    const auto inLength = static_cast<CK_ULONG>(data.size());
    // PKCS#11 takes a context-specific login only while an operation is active, hence its place
    // after C_SignInit and before the first C_Sign.
    if (contextPin != nullptr) {
        const CK_RV rv = logIn(*module_, handle_, CKU_CONTEXT_SPECIFIC, *contextPin);
        if (rv != CKR_OK) {
            // No call cancels a started operation; a C_Sign the token refuses
            // ends it, so the session stays usable.
            std::vector<std::uint8_t> scratch(4096);
            CK_ULONG length = static_cast<CK_ULONG>(scratch.size());
            module_->call(&F::C_Sign, handle_, in, inLength, scratch.data(), &length);
            throw Pkcs11Error("C_Login", rv);
        }
    }
    // With a null output C_Sign reports the length and leaves the operation active, so the next
    // call can sign the same data.
    CK_ULONG length = 0;
    // A failing C_Sign ends the operation, so no C_SignFinal is owed.
    check(module_->call(&F::C_Sign, handle_, in, inLength, nullptr, &length), "C_Sign");
    std::vector<std::uint8_t> signature(length);
    check(module_->call(&F::C_Sign, handle_, in, inLength, signature.data(), &length), "C_Sign");
    // The first length may be an upper bound: if 72 was reported and 70 bytes were written, 70
    // remain.
    signature.resize(length);
    return signature;
}

// When C_FindObjectsInit fails, the constructor throws and the destructor does not run, so no
// C_FindObjectsFinal is sent for a search that did not start.
Pkcs11ObjectSearch::Pkcs11ObjectSearch(const Pkcs11Session& session, std::span<CK_ATTRIBUTE> tmpl)
    : session_(session) {
    check(session_.module()->call(&F::C_FindObjectsInit, session_.handle(), tmpl.data(),
                                  static_cast<CK_ULONG>(tmpl.size())),
          "C_FindObjectsInit");
}

Pkcs11ObjectSearch::~Pkcs11ObjectSearch() {
    if (!session_.module()->finalized()) session_.module()->call(&F::C_FindObjectsFinal, session_.handle());
}

std::vector<CK_OBJECT_HANDLE> Pkcs11ObjectSearch::next(std::size_t max) {
    std::vector<CK_OBJECT_HANDLE> handles(max);
    CK_ULONG count = 0;
    check(session_.module()->call(&F::C_FindObjects, session_.handle(), handles.data(), static_cast<CK_ULONG>(max),
                                  &count),
          "C_FindObjects");
    handles.resize(count <= max ? count : max);
    return handles;
}

// Only an empty batch ends the loop; a short one does not. With batches of 64, 70 matches can come
// as 64, 6 and 0, which takes three calls.
std::vector<CK_OBJECT_HANDLE> Pkcs11ObjectSearch::all() {
    std::vector<CK_OBJECT_HANDLE> handles;
    for (auto batch = next(); !batch.empty(); batch = next())
        handles.insert(handles.end(), batch.begin(), batch.end());
    return handles;
}

}  // namespace platform::pkcs11
