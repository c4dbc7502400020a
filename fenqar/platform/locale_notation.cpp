#include "fenqar/platform/locale_notation.h"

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
            // 'text' is literal; '' inside or alone is one apostrophe.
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
            i = j + 1;
            continue;
        }
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        std::string token;
        switch (c) {
        case 'd':
            token = std::string(n > 4 ? 4 : n, 'd');
            break;
        case 'M':
            token = std::string(n > 4 ? 4 : n, 'm');
            break;
        case 'y':
            token = n <= 2 ? "yy" : "yyyy";
            break;
        case 'h':
        case 'H':
            token = n == 1 ? "h" : "hh";
            break;
        case 'm':
            token = n == 1 ? "m" : "mm";
            break;
        case 's':
            token = n == 1 ? "s" : "ss";
            break;
        case 't':
            token = n == 1 ? "A/P" : "AM/PM";
            break;
        case 'g':
            token = "";
            break; // the era has no code in the workbook
        default:
            literal.append(p.substr(i, n));
            i += n;
            continue;
        }
        flush();
        out += token;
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
