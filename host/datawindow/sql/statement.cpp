/*
 * Turns a retrieve text into a checked statement and, for each run, into SQL with numbered
 * parameters and a matching value list. Statement::from_retrieve translates a PBSELECT if it gets
 * one, has scan_placeholders locate the :name uses and ties each to a declared argument. bind_text
 * converts the caller's values through argument_value and splices the parameters in at the
 * recorded offsets. Those offsets refer to the statement's own sql text, so the text and the
 * placeholder list must stay together.
 */
#include "host/datawindow/sql/statement.h"

#include "host/base/text.h"
#include "host/datawindow/sql/column_value.h"
#include "host/datawindow/sql/pbselect.h"

#include <optional>

namespace fenqar::host::sql {
namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names pass without decoding; the cast is needed
// because plain char may be signed.
bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool name_char(char c) {
    return name_start(c) || (c >= '0' && c <= '9');
}
// Characters SQLite takes into an identifier, so that "a$b" is one word.
bool word_char(char c) {
    return name_char(c) || c == '$';
}

using base::lower_ascii;

// Position just past the closing `close`, a doubled closing character standing for itself.
size_t skip_quoted(std::string_view s, size_t i, char close) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == close) {
            // Brackets have no doubled form, so the first ] ends the name; with the other quotes
            // 'it''s' is passed over as one literal.
            if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return s.size();
}

// Reduces a declared type to the lower-case name of one element, outer blanks removed:
// "StringList" gives "string". The length test keeps a type that is just "list" whole.
std::string base_type(std::string_view type) {
    std::string t = lower_ascii(type);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    while (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    if (t.size() > 4 && t.ends_with("list")) t.resize(t.size() - 4);
    return t;
}

bool is_list_type(std::string_view type) {
    std::string t = lower_ascii(type);
    return t.size() > 4 && t.ends_with("list");
}

// Renders a value for bind_text's error message; SQL text gets parameters instead of this form.
std::string quoted_value(const Value& v) {
    if (v.is_null()) return "null";
    switch (v.type()) {
    case ValueType::string:
        return "'" + v.str() + "'";
    case ValueType::number:
    case ValueType::decimal:
        return number_text(v.num());
    case ValueType::date:
        return iso_text(v.date());
    case ValueType::time:
        return iso_text(v.time());
    case ValueType::datetime:
        return iso_text(v.datetime());
    case ValueType::boolean:
        return v.boolean() ? "true" : "false";
    default:
        return "?";
    }
}

} // namespace

// One pass from left to right in which each branch moves i past a whole token. Quoted text and
// comments are skipped as units, so the colon in '12:30' is no marker. In "where id = :dept_id"
// the entry gets offset 11, length 8 and the name dept_id.
bool scan_placeholders(std::string_view s, std::vector<Placeholder>& found, std::string& why) {
    found.clear();
    auto refuse = [&](size_t at, size_t len) {
        why = "parameter marker " + std::string(s.substr(at, len)) +
              " is not supported: retrieval arguments are written :name";
        found.clear();
        return false;
    };
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = skip_quoted(s, i, c);
        } else if (c == '[') {
            i = skip_quoted(s, i, ']');
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            size_t nl = s.find('\n', i);
            i = nl == std::string_view::npos ? s.size() : nl + 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == ':') {
            if (i + 1 < s.size() && name_start(s[i + 1])) {
                size_t j = i + 1;
                while (j < s.size() && name_char(s[j]))
                    ++j;
                found.push_back({i, j - i, std::string(s.substr(i + 1, j - i - 1))});
                i = j;
            } else if (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
                size_t j = i + 1;
                while (j < s.size() && name_char(s[j]))
                    ++j;
                return refuse(i, j - i);
            } else {
                ++i;
            }
        } else if (c == '?') {
            size_t j = i + 1;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            return refuse(i, j - i);
        } else if ((c == '@' || c == '$') && i + 1 < s.size() && word_char(s[i + 1])) {
            size_t j = i + 1;
            while (j < s.size() && word_char(s[j]))
                ++j;
            return refuse(i, j - i);
        } else if (word_char(c)) {
            // Words are consumed whole, so the $ inside a$b does not reach the branch that refuses
            // $x as a marker.
            while (i < s.size() && word_char(s[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return true;
}

// Works in stages and stops at the first problem with error_ set, so check ok() before using the
// rest. The source text is kept in every case; sql_ stays empty when the PBSELECT translation
// fails.
Statement Statement::from_retrieve(std::string_view retrieve, std::vector<ArgumentDef> arguments) {
    Statement st;
    st.source_ = std::string(retrieve);
    st.arguments_ = std::move(arguments);
    if (is_pbselect(retrieve)) {
        PbSelectTranslation t = translate_pbselect(retrieve);
        if (!t.ok()) {
            st.error_ = t.error;
            return st;
        }
        st.sql_ = std::move(t.sql);
        if (st.arguments_.empty()) st.arguments_ = std::move(t.arguments);
    } else {
        st.sql_ = st.source_;
    }
    if (st.sql_.find_first_not_of(" \t\r\n") == std::string::npos) {
        st.error_ = "The report has no retrieve statement";
        return st;
    }
    std::vector<Placeholder> found;
    if (!scan_placeholders(st.sql_, found, st.error_)) return st;
    for (const Placeholder& p : found) {
        std::string key = lower_ascii(p.name);
        size_t k = 0;
        // Names match without regard to ASCII case, and the first matching declaration wins. One
        // index is stored per use: with arguments a and b, a text using :b, :a and :b again gives
        // 1, 0, 1.
        while (k < st.arguments_.size() && lower_ascii(st.arguments_[k].name) != key)
            ++k;
        if (k == st.arguments_.size()) {
            std::string declared;
            for (const ArgumentDef& a : st.arguments_)
                declared += (declared.empty() ? "" : ", ") + a.name;
            st.error_ = "Retrieval argument :" + p.name + " is not declared" +
                        (declared.empty() ? std::string(" (the report declares none)")
                                          : " (declared: " + declared + ")");
            return st;
        }
        st.placeholder_args_.push_back(k);
    }
    // Stored only after each name was resolved, so that in a good statement both vectors run in
    // parallel, as bind_text requires.
    st.placeholders_ = std::move(found);
    return st;
}

// Picks the target from the declared type and lets convert_to do the work. A null becomes a null
// of the target type before its kind is looked at; nullopt is what bind_text turns into an error.
std::optional<Value> argument_value(const Value& value, std::string_view type) {
    std::string t = base_type(type);
    auto convert_to = [&](ValueType target) -> std::optional<Value> {
        if (value.is_null()) return Value::null(target);
        const ValueType from = value.type();
        switch (target) {
        case ValueType::string:
            if (from == ValueType::string) return value;
            if (value.is_numeric()) return Value(number_text(value.num()));
            if (from == ValueType::date) return Value(iso_text(value.date()));
            if (from == ValueType::time) return Value(iso_text(value.time()));
            if (from == ValueType::datetime) return Value(iso_text(value.datetime()));
            if (from == ValueType::boolean) return Value(value.boolean() ? "true" : "false");
            return std::nullopt;
        case ValueType::number:
        case ValueType::decimal: {
            std::optional<double> n;
            if (value.is_numeric())
                n = value.num();
            else if (from == ValueType::string)
                n = parse_number_text(value.str());
            else if (from == ValueType::boolean)
                n = value.boolean() ? 1.0 : 0.0;
            if (!n) return std::nullopt;
            return Value(*n, target);
        }
        case ValueType::date:
            if (from == ValueType::date) return value;
            if (from == ValueType::datetime) return Value(value.datetime().date);
            if (from == ValueType::string) {
                if (auto d = parse_iso_date(value.str())) return Value(*d);
            }
            return std::nullopt;
        case ValueType::datetime:
            if (from == ValueType::datetime) return value;
            // A date alone widens to a datetime with a default time.
            if (from == ValueType::date) return Value(DateTime{value.date(), Time{}});
            if (from == ValueType::string) {
                if (auto dt = parse_iso_datetime(value.str())) return Value(*dt);
            }
            return std::nullopt;
        case ValueType::time:
            if (from == ValueType::time) return value;
            if (from == ValueType::datetime) return Value(value.datetime().time);
            if (from == ValueType::string) {
                if (auto tm = parse_iso_time(value.str())) return Value(*tm);
            }
            return std::nullopt;
        default:
            return value;
        }
    };
    if (t == "string") return convert_to(ValueType::string);
    if (t == "number") return convert_to(ValueType::number);
    if (t == "decimal") return convert_to(ValueType::decimal);
    if (t == "date") return convert_to(ValueType::date);
    if (t == "datetime") return convert_to(ValueType::datetime);
    if (t == "time") return convert_to(ValueType::time);
    return value;
}

// Converts all values before any SQL is written, so a failed call leaves `out` empty. For "dept =
// :d and id in (:ids) or boss = :d" with 7 and the list 1, 2 the result is "dept = ?1 and id in
// (?2, ?3) or boss = ?1" with the binds 7, 1, 2.
bool bind_text(const Statement& statement, const std::vector<Argument>& values, BoundText& out,
               std::string& why) {
    out = BoundText{};
    if (!statement.ok()) {
        why = statement.error();
        return false;
    }
    const auto& args = statement.arguments();
    if (values.size() > max_retrieve_arguments) {
        why = "Retrieve takes at most " + std::to_string(max_retrieve_arguments) + " arguments; " +
              std::to_string(values.size()) + " were given";
        return false;
    }
    if (values.size() > args.size()) {
        why = "Retrieve was given " + std::to_string(values.size()) +
              " arguments; the report declares " + std::to_string(args.size());
        return false;
    }
    // Converted values of each argument, and the parameter text it expands to once used.
    std::vector<std::vector<Value>> converted(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        // A missing value becomes a default Argument, which holds one null, so its placeholder
        // still gets a parameter. An empty list holds no element and expands to nothing, giving IN
        // (), which SQLite accepts as an empty set.
        Argument given = k < values.size() ? values[k] : Argument();
        if (given.is_list() && !is_list_type(args[k].type)) {
            why = "Retrieval argument " + args[k].name + " (" + args[k].type +
                  ") takes one value, not a list";
            return false;
        }
        for (const Value& v : given.values()) {
            auto c = argument_value(v, args[k].type);
            if (!c) {
                why = "Retrieval argument " + args[k].name + " (" + args[k].type +
                      ") cannot take the value " + quoted_value(v);
                return false;
            }
            converted[k].push_back(std::move(*c));
        }
    }
    // Filled at an argument's first use; later uses repeat the same numbers and add no binds, and
    // an unused argument binds nothing. The optional tells "not yet expanded" from the empty text
    // of an empty list.
    std::vector<std::optional<std::string>> param_text(args.size());
    const std::string& sql = statement.sql();
    size_t copied = 0;
    for (size_t p = 0; p < statement.placeholders().size(); ++p) {
        const Placeholder& ph = statement.placeholders()[p];
        size_t k = statement.placeholder_arguments()[p];
        if (!param_text[k]) {
            std::string text;
            for (const Value& v : converted[k]) {
                // The push comes before the number is taken: SQLite counts parameters from 1, so
                // the new size is the index of the value just added.
                out.binds.push_back(v);
                text += (text.empty() ? "?" : ", ?") + std::to_string(out.binds.size());
            }
            param_text[k] = std::move(text);
        }
        // Copies the stretch since the previous placeholder. This relies on scan_placeholders
        // delivering rising offsets; otherwise the unsigned subtraction would wrap around.
        out.sql.append(sql, copied, ph.offset - copied);
        out.sql += *param_text[k];
        copied = ph.offset + ph.length;
    }
    out.sql.append(sql, copied, std::string::npos);
    return true;
}

} // namespace fenqar::host::sql
