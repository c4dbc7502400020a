// UTF-8 decoding, encoding, length and validity: the one decoder every reading of text uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenqar::host::base::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

struct Decoded {
    char32_t c;       // U+FFFD when not valid
    std::size_t size; // bytes the sequence takes
    bool valid;
};

// The character at byte i (i < s.size()). A bad lead byte, a cut sequence or a bad continuation
// takes one byte; a whole sequence that codes no character (overlong, a surrogate, past
// U+10FFFF) keeps its length, so readers can choose to skip it whole or byte by byte.
constexpr Decoded decode(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t len = 0;
    char32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1Fu;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0Fu;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07u;
        min = 0x10000;
    } else {
        return {replacement, 1, false};
    }
    if (i + len > s.size()) return {replacement, 1, false};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {replacement, 1, false};
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {replacement, len, false};
    return {c, len, true};
}

// Decodes the character at byte i and advances i past it. A malformed byte counts as one
// character (U+FFFD) so that no input stalls or splits a later character.
constexpr char32_t next(std::string_view s, std::size_t& i) {
    const Decoded d = decode(s, i);
    i += d.valid ? d.size : 1;
    return d.c;
}

constexpr bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = decode(s, i);
        if (!d.valid) return false;
        i += d.size;
    }
    return true;
}

// Surrogates and values past U+10FFFF are written as U+FFFD.
inline void append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr bool is_lead(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Characters, each malformed byte counting as one (as next() reads them).
constexpr std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        next(s, i);
    return n;
}

// Characters of text known to be valid, counted by their lead bytes (no decoding).
constexpr std::size_t lead_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        n += is_lead(c);
    return n;
}

// Byte offset of character n (0-based, as next() reads them); s.size() at or past the end.
constexpr std::size_t offset(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (; n > 0 && i < s.size(); --n)
        next(s, i);
    return i;
}

} // namespace fenqar::host::base::utf8
