// Nested-report control names and nest-argument lists.
#include "fenqar/nested/nested_text.h"

#include "fenqar/platform/string_utils.h"
#include "host/base/text.h"

#include <array>

namespace fenqar {

namespace {

// Entries stay in lower case because nested_report_entry compares them with a lowered key; one
// with a capital would never match.
constexpr std::array<const char*, 33> nested_names = {
    "dw_1",  "dw_2",  "dw_3",  "dw_4",      "dw_5",    "dw_6",  "dw_7",  "dw_8",  "dw_9",
    "dw_10", "dw_11", "dw_12", "dw_13",     "dw_14",   "dw_15", "dw_16", "dw_17", "dw_18",
    "dw_19", "dw_20", "dw_21", "dw_22",     "dw_23",   "dw_24", "dw_25", "dw_26", "dw_27",
    "dw_28", "dw_29", "dw_30", "dw_master", "dw_main", "d_main"};

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

// Looking at both ends is not enough: in ("a"),("b") the first parenthesis closes at index 4,
// before the end, so nothing is stripped.
bool enclosed_in_parens(std::string_view s) {
    return s.size() >= 2 && s.front() == '(' && closing_paren(s, 0) == s.size() - 1;
}

} // namespace

const char* nested_report_entry(std::string_view name) {
    const std::string key = host::base::lower_ascii(name);
    for (const char* entry : nested_names)
        if (key == entry) return entry;
    return nullptr;
}

std::vector<std::string> nest_argument_expressions(std::string_view list) {
    std::string text(host::base::trim(list, host::base::spaces));
    std::string_view s = text;
    if (enclosed_in_parens(s)) s = s.substr(1, s.size() - 2);
    std::vector<std::string> pieces;
    if (host::base::trim(s, host::base::spaces).empty()) return pieces;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (is_quote(c)) {
            // literal_end answers the position after the closing quote; stepping back one lets the
            // loop's ++i land there, so a comma right after the literal still splits.
            size_t end = literal_end(s, i);
            if (end == std::string_view::npos) break; // an open literal runs to the end
            i = end - 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // An unmatched closing parenthesis is ignored; a negative depth would keep later
            // commas from splitting.
            if (depth > 0) --depth;
        } else if (c == ',' && depth == 0) {
            pieces.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // An empty piece in the middle is kept: a,,b gives three, and of_getarguments matches pieces
    // to argument definitions by count and position.
    if (start < s.size()) pieces.emplace_back(s.substr(start));
    return pieces;
}

std::string nest_argument_expression(std::string_view piece) {
    std::string text(host::base::trim(piece, host::base::spaces));
    if (enclosed_in_parens(text))
        text =
            host::base::trim(std::string_view(text).substr(1, text.size() - 2), host::base::spaces);
    if (text.size() >= 2 && text.front() == '"' && literal_end(text, 0) == text.size()) {
        std::string decoded;
        decoded.reserve(text.size());
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            // The bound keeps the closing quote out of an escape pair. The nine characters
            // "~"x,y~"" decode to "x,y" with its quotes kept; a tilde before any other character
            // stays.
            if (text[i] == '~' && i + 2 < text.size() && (text[i + 1] == '"' || text[i + 1] == '~'))
                ++i;
            decoded += text[i];
        }
        return decoded;
    }
    return text;
}

} // namespace fenqar
