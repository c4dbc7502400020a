/*
 * Turns the raw bytes of a definition into UTF-8 text, whatever encoding they arrive in. Reading a
 * file passes its bytes to decode_definition, which picks one decoder from a byte-order mark, a
 * count of NUL bytes or a UTF-8 check, and falls back to the code page suggested by the locale.
 * Hex escapes are expanded only after that, on text that is already UTF-8, and NULs are dropped
 * last. Undecodable input does not stop the work: it becomes U+FFFD, so only reading the file can
 * report failure.
 */
#include "host/datawindow/encoding.h"

#include "host/base/file.h"
#include "host/base/utf8.h"
#include "host/datawindow/expr/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iconv.h>
#include <optional>
#include <vector>

namespace fenqar::host {

namespace {

void append_utf8(std::string& out, uint32_t c) {
    expr::utf8::append(out, static_cast<char32_t>(c));
}

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
void append_utf16(std::string& out, const std::vector<uint16_t>& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600. The extra increment of i then skips the low half, which would otherwise
            // be emitted again as U+FFFD.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
}

std::string from_utf16(std::string_view b, bool big_endian) {
    std::vector<uint16_t> units;
    units.reserve(b.size() / 2);
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        auto lo = static_cast<unsigned char>(b[i + (big_endian ? 1 : 0)]);
        auto hi = static_cast<unsigned char>(b[i + (big_endian ? 0 : 1)]);
        units.push_back(static_cast<uint16_t>(lo | (hi << 8)));
    }
    std::string out;
    append_utf16(out, units);
    // The loop above takes whole pairs only, so an odd last byte is left over and shows up as one
    // replacement character.
    if (b.size() % 2) append_utf8(out, 0xFFFD);
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The negative result lets the caller reject the whole escape before any shifting is done.
    return -1;
}

// UTF-16 written without its mark, and which order: a definition is mostly ASCII, so nearly
// every second byte is NUL, and the bytes between them almost never are.
std::optional<bool> utf16_big_endian(std::string_view b) {
    // At most the first 4096 pairs are sampled, which bounds the cost on large input.
    const std::size_t pairs = std::min<std::size_t>(b.size() / 2, 4096);
    if (pairs < 2) return std::nullopt;
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        first += b[2 * i] == '\0';
        second += b[2 * i + 1] == '\0';
    }
    // One side must be NUL in at least half the pairs, and the other at most a quarter as often.
    // The bytes 61 00 62 00 give first = 0 and second = 2 over 2 pairs, so the order is
    // little-endian.
    if (2 * second >= pairs && 4 * first <= second) return false;
    if (2 * first >= pairs && 4 * second <= first) return true;
    return std::nullopt;
}

} // namespace

bool is_valid_utf8(std::string_view s) {
    return base::utf8::valid(s);
}

std::string decode_hex_escapes(std::string_view text) {
    static constexpr std::string_view kOpen = "$$HEX";
    static constexpr std::string_view kClose = "$$ENDHEX$$";
    std::string out;
    std::size_t i = 0;
    while (true) {
        std::size_t p = text.find(kOpen, i);
        if (p == std::string_view::npos) break;
        out.append(text.substr(i, p - i));
        // $$HEX<n>$$<hex>$$ENDHEX$$; anything else is left as it stands.
        std::size_t q = p + kOpen.size();
        while (q < text.size() && text[q] >= '0' && text[q] <= '9')
            ++q;
        // At least one digit must follow the opening, but its value is not used: the closing mark
        // sets the length of the run.
        bool ok = q > p + kOpen.size() && text.substr(q, 2) == "$$";
        std::size_t end = ok ? text.find(kClose, q + 2) : std::string_view::npos;
        std::string_view hex =
            end == std::string_view::npos ? std::string_view{} : text.substr(q + 2, end - q - 2);
        ok = ok && end != std::string_view::npos && hex.size() % 4 == 0;
        std::vector<uint16_t> units;
        for (std::size_t k = 0; ok && k < hex.size(); k += 4) {
            int d[4];
            for (int j = 0; j < 4; ++j)
                d[j] = hex_digit(hex[k + static_cast<std::size_t>(j)]);
            if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) {
                ok = false;
                break;
            }
            // Each unit is written low byte first.
            units.push_back(static_cast<uint16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8));
        }
        // Only the opening is copied and the search resumes right after it, so the rest is kept as
        // plain text and a valid escape further on is still found.
        if (!ok) {
            out.append(kOpen);
            i = p + kOpen.size();
            continue;
        }
        // Units are converted together once the whole run has parsed, so surrogate pairs join up
        // and a bad digit leaves no partial output.
        append_utf16(out, units);
        i = end + kClose.size();
    }
    out.append(text.substr(i));
    return out;
}

std::string system_code_page() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset. The first non-empty one decides alone: with LC_ALL=C,
        // a LANG of zh_CN is not looked at.
        if (v == nullptr || *v == '\0') continue;
        std::string_view s(v);
        return s.starts_with("zh") ? "GBK" : "WINDOWS-1252";
    }
    return "WINDOWS-1252";
}

std::string from_code_page(std::string_view bytes, const std::string& code_page) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", code_page.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: keep ASCII, mark the rest.
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                append_utf8(out, 0xFFFD);
        }
        return out;
    }
    // iconv takes a pointer to non-const input, hence the copy.
    std::string in(bytes);
    char* src = in.data();
    std::size_t left = in.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        // Output is kept before the result is tested, because iconv may have converted part of the
        // input before it stopped.
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer is full, but src and left have already moved past what was converted, so
            // the next round carries on from there.
            if (errno == E2BIG) continue;
            // An unmappable or cut-off byte: replace it and go on after it.
            append_utf8(out, 0xFFFD);
            ++src;
            --left;
            // Puts the converter back in its initial state, so that the skipped byte does not
            // affect what follows.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string decode_definition(std::string_view b) {
    std::string text;
    if (b.starts_with("\xEF\xBB\xBF")) {
        b.remove_prefix(3);
        text = is_valid_utf8(b) ? std::string(b) : from_code_page(b, system_code_page());
    } else if (b.starts_with("\xFF\xFE")) {
        text = from_utf16(b.substr(2), false);
    } else if (b.starts_with("\xFE\xFF")) {
        // The mark is cut off before decoding, otherwise it would come out as a U+FEFF character
        // at the start of the text.
        text = from_utf16(b.substr(2), true);
    } else if (const auto big_endian = utf16_big_endian(b)) {
        text = from_utf16(b, *big_endian);
    } else if (is_valid_utf8(b)) {
        text = std::string(b);
    } else {
        text = from_code_page(b, system_code_page());
    }
    // Expansion comes before the NUL removal because an escape of 0000 can itself produce a NUL.
    if (text.find("$$HEX") != std::string::npos) text = decode_hex_escapes(text);
    // A NUL would end the text for C readers; it has no meaning in a definition.
    std::erase(text, '\0');
    return text;
}

// On success text is replaced and error is left alone; on failure error is set and text keeps its
// old value.
bool read_definition_file(const std::filesystem::path& file, std::string& text,
                          std::string& error) {
    std::error_code ec;
    // ec keeps this call from throwing. Its value is not examined, since a path that cannot be
    // queried goes on to the read below, which reports the failure.
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::directory) {
        error = "cannot read '" + file.string() + "': is a directory";
        return false;
    }
    std::string bytes;
    switch (const auto read = base::read_file(file.string(), bytes, base::input_limit)) {
    case base::read_status::ok:
        break;
    case base::read_status::not_opened:
        error = "cannot open '" + file.string() + "': " + base::open_fault(file.string());
        return false;
    case base::read_status::not_read:
        error = "cannot read '" + file.string() + "'";
        return false;
    default:
        error = "cannot read '" + file.string() + "': it " + base::read_reason(read);
        return false;
    }
    text = decode_definition(bytes);
    return true;
}

} // namespace fenqar::host
