#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Texts reach the core as UTF-8 (QString::toStdString, or the Windows program's conversion), but a
// text from a file or a clipboard may hold any bytes: whatever reads it character by character
// steps over a byte that starts no valid sequence on its own, so it never runs past the text or
// splits a character.
namespace corvalin::utf8 {

// The code point that starts at `at`, with `at` moved past it; nothing for a byte that starts no
// valid sequence, with `at` moved past that byte alone. `at` must be inside the text.
inline std::optional<char32_t> DecodeAt(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        point = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < static_cast<std::size_t>(length)) return std::nullopt;
    for (int k = 0; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
        if ((next & 0xC0u) != 0x80u) return std::nullopt;
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and points beyond Unicode are no characters.
    const char32_t smallest = length == 1 ? 0x80 : length == 2 ? 0x800 : 0x10000;
    if (point < smallest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(length);
    return point;
}

// Appends the UTF-8 sequence of `point`, a code point of Unicode that is no surrogate.
inline void Append(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
        return;
    }
    if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
    } else {
        if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        }
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (point & 0x3F));
}

}  // namespace corvalin::utf8
