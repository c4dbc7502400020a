// How the engine reads report text outside its two lexers (Describe and Modify requests, sort
// criteria, crosstab and graph lists, expressions it rewrites): literals open with " or ', "~"
// escapes the character after it inside them, and separators and parentheses inside literals
// do not count. Not part of the public interface.
#pragma once

#include "host/base/text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host::detail {

constexpr bool is_quote(char c) {
    return c == '"' || c == '\'';
}

// The index just past the literal whose quote stands at s[i]; s.size() when it never closes.
constexpr std::size_t skip_quoted(std::string_view s, std::size_t i) {
    const char q = s[i++];
    while (i < s.size() && s[i] != q)
        i += s[i] == '~' ? 2 : 1;
    return i < s.size() ? i + 1 : s.size();
}

// `text` rewritten outside its literals, which are copied through unchanged: `step(i, out)`
// appends to `out` what the text at `i` (no quote) becomes and answers the index past what it
// read, more than `i`.
template <class Step>
std::string rewrite_outside_literals(std::string_view text, Step step) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_quote(text[i])) {
            const std::size_t j = skip_quoted(text, i);
            out.append(text.substr(i, j - i));
            i = j;
        } else {
            i = step(i, out);
        }
    }
    return out;
}

// The index just past the ")" that closes the "(" at s[open], outside literals; npos when
// nothing closes it.
constexpr std::size_t skip_parenthesized(std::string_view s, std::size_t open) {
    int depth = 0;
    std::size_t i = open;
    while (i < s.size()) {
        const char c = s[i];
        if (is_quote(c)) {
            i = skip_quoted(s, i);
            continue;
        }
        ++i;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// The index of the first character of `seps` at or after `i` outside literals and parentheses,
// or s.size(). `depth` carries the parentheses open at `i` and still open at the answer; a ")"
// with none open is passed over.
constexpr std::size_t find_outside(std::string_view s, std::size_t i, std::string_view seps,
                                   int& depth) {
    while (i < s.size()) {
        const char c = s[i];
        if (is_quote(c)) {
            i = skip_quoted(s, i);
            continue;
        }
        if (depth == 0 && seps.find(c) != std::string_view::npos) return i;
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        ++i;
    }
    return i;
}

// The pieces of `s` between separators found as find_outside finds them, each trimmed of the
// characters of `strip`; empty pieces are dropped.
inline std::vector<std::string> split_outside(std::string_view s, std::string_view seps,
                                              std::string_view strip) {
    std::vector<std::string> out;
    std::size_t start = 0;
    int depth = 0;
    while (start <= s.size()) {
        const std::size_t end = find_outside(s, start, seps, depth);
        const std::string_view piece = base::trim(s.substr(start, end - start), strip);
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

} // namespace fenqar::host::detail
