#include "fenqar/report/data_format.h"

#include "host/base/text.h"

#include <string_view>
#include <vector>

namespace fenqar {

namespace {

// Replaces every occurrence of the bracketed `name` (letter case ignored) by `by`, searching
// on after the inserted text so that a replacement holding the name cannot loop.
void replace_name(std::string& format, std::string_view name, const std::string& by) {
    size_t from = 0;
    for (;;) {
        size_t at = host::base::lower_ascii(format).find(name, from);
        if (at == std::string::npos) return;
        format.replace(at, name.size(), by);
        from = at + by.size();
    }
}

// Sections at ";" outside quoted text and escaped characters; a last empty section is dropped.
std::vector<std::string> sections(const std::string& format) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && !quoted && i + 1 < format.size()) {
            cur += c;
            c = format[++i];
        } else if (c == ';' && !quoted) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Literal texts in apostrophes written in double quotes; a double quote inside one is escaped,
// and apostrophes inside double-quoted text stay as they are.
std::string double_quoted(const std::string& format) {
    std::string out;
    out.reserve(format.size() + 4);
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '\\' && i + 1 < format.size()) {
            out += c;
            out += format[++i];
        } else if (c == '"') {
            size_t end = format.find('"', i + 1);
            if (end == std::string::npos) end = format.size() - 1;
            out.append(format, i, end - i + 1);
            i = end;
        } else if (c == '\'') {
            out += '"';
            for (++i; i < format.size() && format[i] != '\''; ++i) {
                if (format[i] == '"')
                    out += "\"\\\"\""; // close, escaped quote, reopen
                else
                    out += format[i];
            }
            out += '"';
        } else {
            out += c;
        }
    }
    return out;
}

long decimal_places(const std::string& coltype) {
    // "decimal(" is 8 characters; the precision runs up to the closing character.
    if (coltype.size() < 9) return 0;
    std::string digits = coltype.substr(8, coltype.size() - 9);
    if (digits.empty() || digits.size() > 4) return 0;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

void of_dataformat(std::string& as_format, std::string& as_exp, const std::string& as_coltype,
                   const LocaleFormats& locale) {
    std::string format(host::base::trim(as_format, host::base::spaces));

    // The expression is no format: split it off before anything rewrites the text.
    if (size_t tab = format.find('\t'); tab != std::string::npos) {
        std::string exp = format.substr(tab + 1);
        if (!exp.empty() && exp.back() == '"') {
            exp.pop_back();
            exp = host::base::trim(exp, host::base::spaces);
        }
        if (!exp.empty() && exp.front() == '"') exp.erase(0, 1);
        as_exp = exp;
        format = host::base::trim(format.substr(0, tab), host::base::spaces);
    }

    if (!format.empty() && format.back() == ';') format.pop_back();
    if (format.find('@') != std::string::npos) format = "[general]";
    // The report writes literal text in apostrophes, the workbook in double quotes; the
    // locale's formats put in below are in the workbook's notation already.
    format = double_quoted(format);

    if (host::base::lower_ascii(format).find("[general]") != std::string::npos) {
        if (as_coltype == "date") {
            replace_name(format, "[general]", locale.shortdate);
        } else if (as_coltype == "datetime") {
            replace_name(format, "[general]", locale.shortdate + " " + locale.time);
        } else if (as_coltype == "time") {
            replace_name(format, "[general]", locale.time);
        } else if (as_coltype.rfind("decimal(", 0) == 0) {
            long n = decimal_places(as_coltype);
            format = n > 0 ? "0." + std::string(static_cast<size_t>(n), '0') : "0";
        } else if (as_coltype == "decimal") {
            format = locale.decimal;
        } else {
            replace_name(format, "[general]", "General");
        }
    }

    replace_name(format, "[currency]", locale.currency);
    replace_name(format, "[longdate]", locale.longdate);
    replace_name(format, "[shortdate]", locale.shortdate);
    replace_name(format, "[date]", locale.shortdate);
    replace_name(format, "[time]", locale.time);

    if (format.find(';') != std::string::npos) {
        std::vector<std::string> parts = sections(format);
        std::string joined;
        for (size_t i = 0; i < parts.size() && i < 3; ++i) {
            if (i) joined += ';';
            joined += parts[i];
        }
        format = joined;
    }
    as_format = format;
}

} // namespace fenqar
