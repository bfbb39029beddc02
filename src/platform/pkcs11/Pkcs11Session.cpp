#include "platform/pkcs11/Pkcs11Session.hpp"

#include <utility>

#include "platform/pkcs11/Pkcs11Error.hpp"

namespace platform::pkcs11 {

Pkcs11Session::Pkcs11Session(std::shared_ptr<Pkcs11Module> module, CK_SLOT_ID slot, CK_FLAGS flags)
    : module_(std::move(module)), slot_(slot) {
    CK_SESSION_HANDLE h = CK_INVALID_HANDLE;
    check(module_->api().C_OpenSession(slot, flags | CKF_SERIAL_SESSION, nullptr, nullptr, &h),
          "C_OpenSession");
    handle_ = h;
}

Pkcs11Session::~Pkcs11Session() { close(); }

Pkcs11Session::Pkcs11Session(Pkcs11Session&& other) noexcept
    : module_(std::move(other.module_)), slot_(other.slot_),
      handle_(std::exchange(other.handle_, CK_INVALID_HANDLE)) {}

Pkcs11Session& Pkcs11Session::operator=(Pkcs11Session&& other) noexcept {
    if (this != &other) {
        close();
        module_ = std::move(other.module_);
        slot_ = other.slot_;
        handle_ = std::exchange(other.handle_, CK_INVALID_HANDLE);
    }
    return *this;
}

void Pkcs11Session::close() noexcept {
    if (handle_ != CK_INVALID_HANDLE && module_ && !module_->finalized())
        module_->api().C_CloseSession(handle_);
    handle_ = CK_INVALID_HANDLE;
}

void Pkcs11Session::login(const Secret& pin) {
    const auto view = pin.view();
    CK_RV rv = api().C_Login(handle_, CKU_USER,
                             reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(view.data())),
                             view.size());
    if (rv == CKR_USER_ALREADY_LOGGED_IN) return;
    check(rv, "C_Login");
}

std::vector<CK_OBJECT_HANDLE> Pkcs11Session::findObjects(std::span<CK_ATTRIBUTE> tmpl) const {
    Pkcs11ObjectSearch search(*this, tmpl);
    return search.all();
}

std::optional<std::vector<std::uint8_t>> Pkcs11Session::attribute(CK_OBJECT_HANDLE object,
                                                                  CK_ATTRIBUTE_TYPE type) const {
    CK_ATTRIBUTE a{type, nullptr, 0};
    CK_RV rv = api().C_GetAttributeValue(handle_, object, &a, 1);
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return std::nullopt;
    check(rv, "C_GetAttributeValue");
    if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION || a.ulValueLen == 0) return std::nullopt;
    std::vector<std::uint8_t> value(a.ulValueLen);
    a.pValue = value.data();
    check(api().C_GetAttributeValue(handle_, object, &a, 1), "C_GetAttributeValue");
    if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION) return std::nullopt;
    value.resize(a.ulValueLen);
    return value;
}

std::optional<CK_ULONG> Pkcs11Session::ulongAttribute(CK_OBJECT_HANDLE object,
                                                      CK_ATTRIBUTE_TYPE type) const {
    CK_ULONG value = 0;
    CK_ATTRIBUTE a{type, &value, sizeof value};
    CK_RV rv = api().C_GetAttributeValue(handle_, object, &a, 1);
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return std::nullopt;
    check(rv, "C_GetAttributeValue");
    if (a.ulValueLen != sizeof value) return std::nullopt;
    return value;
}

std::vector<std::uint8_t> Pkcs11Session::sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE key,
                                              std::span<const std::uint8_t> data) const {
    CK_MECHANISM m{mechanism, nullptr, 0};
    check(api().C_SignInit(handle_, &m, key), "C_SignInit");
    auto* in = const_cast<CK_BYTE_PTR>(data.data());
    CK_ULONG length = 0;
    // A failing C_Sign ends the operation, so no C_SignFinal is owed.
    check(api().C_Sign(handle_, in, data.size(), nullptr, &length), "C_Sign");
    std::vector<std::uint8_t> signature(length);
    check(api().C_Sign(handle_, in, data.size(), signature.data(), &length), "C_Sign");
    signature.resize(length);
    return signature;
}

Pkcs11ObjectSearch::Pkcs11ObjectSearch(const Pkcs11Session& session, std::span<CK_ATTRIBUTE> tmpl)
    : session_(session) {
    check(session_.api().C_FindObjectsInit(session_.handle(), tmpl.data(), tmpl.size()),
          "C_FindObjectsInit");
}

Pkcs11ObjectSearch::~Pkcs11ObjectSearch() {
    if (!session_.module()->finalized()) session_.api().C_FindObjectsFinal(session_.handle());
}

std::vector<CK_OBJECT_HANDLE> Pkcs11ObjectSearch::next(std::size_t max) {
    std::vector<CK_OBJECT_HANDLE> handles(max);
    CK_ULONG count = 0;
    check(session_.api().C_FindObjects(session_.handle(), handles.data(), max, &count), "C_FindObjects");
    handles.resize(count <= max ? count : max);
    return handles;
}

std::vector<CK_OBJECT_HANDLE> Pkcs11ObjectSearch::all() {
    std::vector<CK_OBJECT_HANDLE> handles;
    for (auto batch = next(); !batch.empty(); batch = next())
        handles.insert(handles.end(), batch.begin(), batch.end());
    return handles;
}

}  // namespace platform::pkcs11
