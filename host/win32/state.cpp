#include "host/win32/state.h"

#include "host/base/utf8.h"

#include <algorithm>

namespace fenqar::win32::detail {

HANDLE HandleTable::add(Object object) {
    while (next_ == 0 || objects_.count(next_) != 0)
        next_ += 4;
    HANDLE h = next_;
    next_ += 4;
    objects_.emplace(h, std::move(object));
    return h;
}

std::unique_lock<std::mutex> lock() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

HandleTable& handles() {
    static HandleTable* table = new HandleTable; // lives as long as any handle may be used
    return *table;
}

namespace {

// Decodes one character at text[i] of n bytes; answers its length in bytes. A whole sequence
// that codes no character is skipped as one U+FFFD, as the system's conversion does.
size_t decode_one(const unsigned char* text, size_t n, size_t i, char32_t* out) {
    const auto d =
        host::base::utf8::decode(std::string_view(reinterpret_cast<const char*>(text), n), i);
    *out = d.c;
    return d.size;
}

} // namespace

std::u32string decode(const char* text, int32_t count, bool in_chars) {
    std::u32string out;
    if (text == nullptr) return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (count < 0) {
        size_t n = std::char_traits<char>::length(text);
        for (size_t i = 0; i < n;) {
            char32_t c;
            i += decode_one(bytes, n, i, &c);
            out.push_back(c);
        }
        return out;
    }
    // A counted text may hold no terminator: never read past `count` bytes, nor past `count`
    // characters' worth of bytes, nor past a terminator.
    size_t limit = static_cast<size_t>(count);
    if (in_chars) {
        size_t n = 0;
        while (out.size() < limit) {
            // Read byte by byte until the character is complete or a terminator shows.
            size_t len = 1;
            unsigned char b = bytes[n];
            if (b == 0) break;
            if ((b & 0xE0) == 0xC0)
                len = 2;
            else if ((b & 0xF0) == 0xE0)
                len = 3;
            else if ((b & 0xF8) == 0xF0)
                len = 4;
            size_t have = 1;
            while (have < len && bytes[n + have] != 0)
                ++have;
            char32_t c;
            size_t used = decode_one(bytes, n + have, n, &c);
            out.push_back(c);
            n += used;
        }
        return out;
    }
    size_t n = 0;
    while (n < limit && bytes[n] != 0)
        ++n;
    // A count that cuts a character drops its first bytes.
    size_t start = n;
    while (start > 0 && (bytes[start - 1] & 0xC0) == 0x80 && n - start < 3)
        --start;
    if (start > 0 && bytes[start - 1] >= 0xC0) {
        unsigned char lead = bytes[start - 1];
        size_t len = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        if (n - (start - 1) < len) n = start - 1;
    }
    for (size_t i = 0; i < n;) {
        char32_t c;
        i += decode_one(bytes, n, i, &c);
        out.push_back(c);
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        host::base::utf8::append(out, c);
    return out;
}

size_t utf8_length(std::string_view text) {
    return host::base::utf8::lead_count(text);
}

size_t copy_cut(std::string_view value, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    size_t n = std::min(value.size(), size - 1);
    while (n > 0 && n < value.size() && !host::base::utf8::is_lead(value[n]))
        --n; // do not split a character
    value.copy(buffer, n);
    buffer[n] = '\0';
    return n;
}

} // namespace fenqar::win32::detail
