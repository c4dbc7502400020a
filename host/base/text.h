// ASCII letter case and trimming, shared by every host library and by the system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fenqar::host::base {

// The sets of characters a trim strips; each caller names the rule it follows.
inline constexpr std::string_view spaces = " ";            // the runtime's Trim: code 32 only
inline constexpr std::string_view blanks = " \t";          // definitions and expressions
inline constexpr std::string_view white_space = " \t\r\n"; // imported rows and database text

constexpr char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only ASCII letters change, so byte positions stay valid in UTF-8 text.
inline std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower_ascii(c);
    return out;
}
inline std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper_ascii(c);
    return out;
}

// ASCII letters compared without regard to case.
constexpr bool iequal_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// Hash and equality for names that ignore ASCII case, for maps looked up by any string view.
struct IHashAscii {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 14695981039346656037ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(lower_ascii(c))) * 1099511628211ull;
        return h;
    }
};
struct IEqualAscii {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return iequal_ascii(a, b); }
};

constexpr std::string_view trim_start(std::string_view s, std::string_view strip) {
    while (!s.empty() && strip.find(s.front()) != std::string_view::npos)
        s.remove_prefix(1);
    return s;
}
constexpr std::string_view trim_end(std::string_view s, std::string_view strip) {
    while (!s.empty() && strip.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return s;
}
constexpr std::string_view trim(std::string_view s, std::string_view strip) {
    return trim_end(trim_start(s, strip), strip);
}

} // namespace fenqar::host::base
