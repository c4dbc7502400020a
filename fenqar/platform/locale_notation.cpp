#include "fenqar/platform/locale_notation.h"

#include <optional>

namespace fenqar {

namespace {

// Characters the workbook shows as themselves in a format without quotes.
bool plain_literal(char c) {
    switch (c) {
    case ' ':
    case '-':
    case '/':
    case '.':
    case ',':
    case ':':
    case '(':
    case ')':
    case '+':
    case '$':
    case '!':
    case '^':
    case '&':
    case '~':
    case '{':
    case '}':
    case '<':
    case '>':
    case '=':
        return true;
    default:
        return false;
    }
}

void add_literal(std::string& out, std::string_view text) {
    bool plain = true;
    for (char c : text)
        plain = plain && plain_literal(c);
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += "\"\\\"\""; // close, escaped quote, reopen
        else
            out += c;
    }
    out += '"';
}

// Reads the quoted text whose apostrophe stands at p[i] into `literal` and answers the index past
// it: 'text' is literal; '' inside or alone is one apostrophe.
size_t read_quoted(std::string_view p, size_t i, std::string& literal) {
    size_t j = i + 1;
    for (; j < p.size(); ++j) {
        if (p[j] != '\'') {
            literal += p[j];
        } else if (j + 1 < p.size() && p[j + 1] == '\'') {
            literal += '\'';
            ++j;
        } else {
            break;
        }
    }
    if (j == i + 1 && j < p.size()) literal += '\''; // '' outside a quote
    return j + 1;
}

// The workbook's code for a run of n letters c of a locale's date and time pattern; none for a
// letter that is no field, which stays literal text.
std::optional<std::string> workbook_datetime_code(char c, size_t n) {
    switch (c) {
    case 'd':
        return std::string(n > 4 ? 4 : n, 'd');
    case 'M':
        return std::string(n > 4 ? 4 : n, 'm');
    case 'y':
        return n <= 2 ? "yy" : "yyyy";
    case 'h':
    case 'H':
        return n == 1 ? "h" : "hh";
    case 'm':
        return n == 1 ? "m" : "mm";
    case 's':
        return n == 1 ? "s" : "ss";
    case 't':
        return n == 1 ? "A/P" : "AM/PM";
    case 'g':
        return ""; // the era has no code in the workbook
    default:
        return std::nullopt;
    }
}

} // namespace

std::string workbook_datetime_pattern(std::string_view p) {
    std::string out, literal;
    auto flush = [&] {
        if (!literal.empty()) add_literal(out, literal);
        literal.clear();
    };
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            i = read_quoted(p, i, literal);
            continue;
        }
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        if (const std::optional<std::string> token = workbook_datetime_code(c, n)) {
            flush();
            out += *token;
        } else {
            literal.append(p.substr(i, n));
        }
        i += n;
    }
    flush();
    return out;
}

std::string workbook_decimal_format(int digits) {
    return digits > 0 ? "0." + std::string(static_cast<size_t>(digits), '0') : "0";
}

std::string workbook_currency_format(std::string_view symbol, bool grouped, int digits) {
    std::string out;
    if (!symbol.empty()) add_literal(out, symbol);
    if (digits <= 0) return out + "#,##0";
    out += grouped ? "#,##0." : "###0.";
    return out + std::string(static_cast<size_t>(digits), '0');
}

} // namespace fenqar
