/*
 * Recognises the text of an Evaluate call and splits it into the expression and the row.
 * parse_evaluate_request moves one index from left to right, uses skip_blanks between tokens and
 * gives nullopt at the first mismatch. Nothing is evaluated here, and the expression itself is not
 * checked.
 */
#include "host/base/text.h"
#include "host/datawindow/expr/expression.h"

#include <cctype>

namespace fenqar::host::expr {

namespace {

// Stops at the end of the text at the latest, so callers test i against the size before they read.
void skip_blanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
}

} // namespace

std::optional<EvaluateRequest> parse_evaluate_request(std::string_view s) {
    std::size_t i = 0;
    skip_blanks(s, i);
    static constexpr std::string_view word = "evaluate";
    if (s.size() - i < word.size()) return std::nullopt;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (base::lower_ascii(s[i + k]) != word[k]) return std::nullopt;
    i += word.size();
    skip_blanks(s, i);
    if (i >= s.size() || s[i] != '(') return std::nullopt;
    ++i;
    skip_blanks(s, i);
    if (i >= s.size() || (s[i] != '\'' && s[i] != '"')) return std::nullopt;
    const char quote = s[i++];
    EvaluateRequest req;
    bool closed = false;
    // With ' as the quote, a~'b yields a'b and ~~ yields a single ~, while ~n passes through with
    // its tilde.
    while (i < s.size()) {
        const char c = s[i];
        // The argument is a string of its own: "~" before its quote or before "~" escapes it.
        if (c == '~' && i + 1 < s.size() && (s[i + 1] == quote || s[i + 1] == '~')) {
            req.expression += s[i + 1];
            i += 2;
            continue;
        }
        if (c == '~' && i + 1 < s.size()) {
            // Other escapes belong to the expression's own literals.
            req.expression += c;
            req.expression += s[i + 1];
            i += 2;
            continue;
        }
        ++i;
        if (c == quote) {
            closed = true;
            break;
        }
        req.expression += c;
    }
    if (!closed) return std::nullopt;
    skip_blanks(s, i);
    if (i >= s.size() || s[i] != ',') return std::nullopt;
    ++i;
    skip_blanks(s, i);
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    long row = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // The test comes before the multiplication, so row stays at or below 1,000,000,009 and
        // fits a 32-bit long.
        if (row > 100'000'000L) return std::nullopt;
        row = row * 10 + (s[i++] - '0');
    }
    skip_blanks(s, i);
    if (i >= s.size() || s[i] != ')') return std::nullopt;
    ++i;
    skip_blanks(s, i);
    // Text after the closing bracket makes the whole request invalid.
    if (i != s.size()) return std::nullopt;
    req.row = negative ? -row : row;
    return req;
}

} // namespace fenqar::host::expr
