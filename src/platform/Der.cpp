#include "platform/Der.hpp"

#include <cstdio>

#include <unicode/unistr.h>

#include "platform/Utf8.hpp"

namespace platform::der {

namespace {

// Deep enough for any certificate field; bounds the recursion on hostile input.
constexpr int kMaxDepth = 64;

std::string utf8Sanitized(const std::vector<std::uint8_t>& bytes) {
    // Malformed sequences become U+FFFD, so the text is always valid UTF-8.
    auto u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::size_t readOne(std::span<const std::uint8_t> in, Object& out, int depth) {
    if (depth > kMaxDepth) throw DerError("DER nesting too deep");
    std::size_t pos = 0;
    if (in.empty()) throw DerError("DER element truncated");
    const std::uint8_t first = in[pos++];
    out.class_ = static_cast<TagClass>(first >> 6);
    out.constructed_ = (first & 0x20) != 0;
    std::uint32_t number = first & 0x1F;
    if (number == 0x1F) {
        number = 0;
        std::uint8_t b = 0;
        do {
            if (pos >= in.size()) throw DerError("DER tag truncated");
            b = in[pos++];
            if (number > (0xFFFFFFFFu >> 7)) throw DerError("DER tag number too large");
            number = (number << 7) | (b & 0x7F);
        } while (b & 0x80);
    }
    out.number_ = number;
    if (pos >= in.size()) throw DerError("DER length truncated");
    std::size_t length = in[pos++];
    if (length == 0x80) throw DerError("indefinite length is not DER");
    if (length > 0x80) {
        const std::size_t count = length & 0x7F;
        if (count > sizeof(std::size_t) - 1) throw DerError("DER length too large");
        length = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (pos >= in.size()) throw DerError("DER length truncated");
            length = (length << 8) | in[pos++];
        }
    }
    if (length > in.size() - pos) throw DerError("DER element truncated");
    const auto body = in.subspan(pos, length);
    out.content_.assign(body.begin(), body.end());
    out.children_.clear();
    if (out.constructed_) {
        std::size_t at = 0;
        while (at < body.size()) {
            Object child;
            at += readOne(body.subspan(at), child, depth + 1);
            out.children_.push_back(std::move(child));
        }
    }
    return pos + length;
}

std::optional<Object> readFirst(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    Object o;
    readOne(bytes, o, 0);
    return o;
}

std::vector<Object> readAll(std::span<const std::uint8_t> bytes) {
    std::vector<Object> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        Object o;
        at += readOne(bytes.subspan(at), o, 1);
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<std::uint8_t> Object::encoded() const {
    std::vector<std::uint8_t> out;
    const auto cls = static_cast<std::uint8_t>(static_cast<std::uint8_t>(class_) << 6);
    const std::uint8_t cons = constructed_ ? 0x20 : 0x00;
    if (number_ < 0x1F) {
        out.push_back(static_cast<std::uint8_t>(cls | cons | number_));
    } else {
        out.push_back(static_cast<std::uint8_t>(cls | cons | 0x1F));
        std::uint8_t groups[5];
        int n = 0;
        std::uint32_t v = number_;
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 0) {
            --n;
            out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0x00)));
        }
    }
    const std::size_t length = content_.size();
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        std::uint8_t bytes[sizeof(std::size_t)];
        int n = 0;
        for (std::size_t v = length; v != 0; v >>= 8) bytes[n++] = static_cast<std::uint8_t>(v & 0xFF);
        out.push_back(static_cast<std::uint8_t>(0x80 | n));
        while (n > 0) out.push_back(bytes[--n]);
    }
    out.insert(out.end(), content_.begin(), content_.end());
    return out;
}

bool Object::isString() const {
    if (constructed_ || class_ != TagClass::Universal) return false;
    switch (number_) {
        case tag::Utf8String:
        case tag::NumericString:
        case tag::PrintableString:
        case tag::T61String:
        case tag::VideotexString:
        case tag::Ia5String:
        case tag::GraphicString:
        case tag::VisibleString:
        case tag::GeneralString:
        case tag::UniversalString:
        case tag::BmpString: return true;
        default: return false;
    }
}

std::string Object::oid() const {
    if (!isOid() || content_.empty()) throw DerError("not an OBJECT IDENTIFIER");
    std::string out;
    std::uint64_t value = 0;
    bool firstArc = true;
    for (std::size_t i = 0; i < content_.size(); ++i) {
        if (value > (UINT64_MAX >> 7)) throw DerError("OBJECT IDENTIFIER arc too large");
        value = (value << 7) | (content_[i] & 0x7F);
        if (content_[i] & 0x80) {
            if (i + 1 == content_.size()) throw DerError("OBJECT IDENTIFIER truncated");
            continue;
        }
        char buf[48];
        if (firstArc) {
            const std::uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
            std::snprintf(buf, sizeof buf, "%llu.%llu", static_cast<unsigned long long>(top),
                          static_cast<unsigned long long>(value - top * 40));
            firstArc = false;
        } else {
            std::snprintf(buf, sizeof buf, ".%llu", static_cast<unsigned long long>(value));
        }
        out += buf;
        value = 0;
    }
    return out;
}

std::string Object::stringValue() const {
    if (!isString()) throw DerError("not a character string");
    std::string out;
    switch (number_) {
        case tag::BmpString:
            for (std::size_t i = 0; i + 1 < content_.size(); i += 2) {
                std::uint32_t cp = (content_[i] << 8) | content_[i + 1];
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < content_.size()) {
                    const std::uint32_t low = (content_[i + 2] << 8) | content_[i + 3];
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 2;
                    }
                }
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::UniversalString:
            for (std::size_t i = 0; i + 3 < content_.size(); i += 4) {
                const std::uint32_t cp = (std::uint32_t{content_[i]} << 24) | (std::uint32_t{content_[i + 1]} << 16) |
                                         (std::uint32_t{content_[i + 2]} << 8) | content_[i + 3];
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::T61String:
            for (auto b : content_) platform::utf8::append(out, b);
            return out;
        default: return utf8Sanitized(content_);
    }
}

}  // namespace platform::der
