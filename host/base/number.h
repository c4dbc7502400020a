// The one number grammar of the host: what the runtime reads as a number.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>

namespace fenqar::host::base {

// Reads the whole of `s`, which the caller has trimmed by its own rule:
//   [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits]
// Nothing else is a number: no "inf" or "nan", no hexadecimal, no group separators, no blanks
// inside, and no value beyond the range of a double.
inline std::optional<double> parse_number(std::string_view s) {
    std::size_t i = 0;
    const auto digits_at = [&s](std::size_t& k) {
        const std::size_t from = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k;
        return k - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t number = i == 1 && s[0] == '+' ? 1 : 0; // from_chars takes no plus sign
    std::size_t digits = digits_at(i);
    if (i < s.size() && s[i] == '.') digits += digits_at(++i);
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits_at(i) == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data() + number, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace fenqar::host::base
