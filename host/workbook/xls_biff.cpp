/*
 * Turns UTF-8 text into the length-prefixed strings of the .xls stream. Both string writers
 * convert into the caller's scratch buffer first, because the length and the option byte that
 * precede the characters depend on the converted, possibly shortened text.
 */
#include "host/workbook/xls_biff.h"

namespace fenqar::workbook::xls {

bool to_utf16(std::string_view utf8, std::u16string& out, size_t max_units) {
    out.clear();
    // Judged on the kept units alone: a wide character past the cut does not force two bytes each,
    // and empty text stays narrow.
    bool narrow = true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* e = p + utf8.size();
    while (p < e && out.size() < max_units) {
        char32_t c = *p;
        if (c < 0x80) {
            ++p;
        } else if ((c & 0xE0) == 0xC0 && e - p >= 2) {
            c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((c & 0xF0) == 0xE0 && e - p >= 3) {
            c = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if ((c & 0xF8) == 0xF0 && e - p >= 4) {
            c = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F);
            p += 4;
        } else {
            c = 0xFFFD; // not reached for the model's texts, which are valid
            ++p;
        }
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
            if (c > 0xFF) narrow = false;
        } else {
            // Ends the conversion, so the result can be one unit shorter than max_units.
            if (out.size() + 2 > max_units) break;
            // U+1F600 leaves 0xF600 here, giving the pair 0xD83D, 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            narrow = false;
        }
    }
    return narrow;
}

namespace {

// `narrow` must come from the conversion that filled `s`, since the one-byte branch drops high
// bytes.
void put_chars(Biff& b, const std::u16string& s, bool narrow) {
    b.u8(narrow ? 0 : 1);
    if (narrow) {
        for (char16_t c : s)
            b.u8(static_cast<uint8_t>(c));
    } else {
        for (char16_t c : s)
            b.u16(c);
    }
}

} // namespace

void put_short_string(Biff& b, std::string_view utf8, size_t max_units, std::u16string& scratch) {
    // Capped at 255 so that the count fits its 8-bit field; longer text is cut.
    bool narrow = to_utf16(utf8, scratch, max_units < 255 ? max_units : 255);
    b.u8(static_cast<uint8_t>(scratch.size()));
    put_chars(b, scratch, narrow);
}

void put_string(Biff& b, std::string_view utf8, size_t max_units, std::u16string& scratch) {
    bool narrow = to_utf16(utf8, scratch, max_units < 65535 ? max_units : 65535);
    b.u16(static_cast<uint16_t>(scratch.size()));
    put_chars(b, scratch, narrow);
}

} // namespace fenqar::workbook::xls
