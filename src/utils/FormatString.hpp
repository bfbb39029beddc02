#pragma once
// Fixed-width text: padding with blanks or zeros, a repeated fill, and the
// punctuation of formatted CPF and CNPJ numbers taken out. Lengths count
// UTF-16 units of the UTF-8 text, as the fields these fill were sized in.
#include <optional>
#include <string>
#include <string_view>

namespace utils {

class FormatString {
public:
    FormatString() = delete;

    // `width` blanks; none for a width of 0 or less.
    static std::string blanks(int width);
    // Pad to at least `width`; a text already that long comes back as it is.
    static std::string blanksLeft(std::string_view text, int width);
    static std::string blanksRight(std::string_view text, int width);
    static std::string zerosLeft(std::string_view text, int width);
    static std::string zerosRight(std::string_view text, int width);
    // The whole of `fill` appended while the text is shorter than `width`, so
    // a fill of several characters can pass the width. An empty fill is an
    // invalid argument.
    static std::string fillWithCharacter(int width, std::string_view fill);
    // While `what` occurs, deletes the one character where its first
    // occurrence starts. An empty `what` is an invalid argument.
    static std::string remove(std::string_view text, std::string_view what);

    // "." "-" "/" removed; an absent text stays absent.
    static std::optional<std::string> unFormatCNPJ(std::optional<std::string_view> text);
    // "." "-" removed; an absent text stays absent.
    static std::optional<std::string> unFormatCPF(std::optional<std::string_view> text);
};

}  // namespace utils
