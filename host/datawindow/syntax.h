// Report definition source syntax (the text of a .srd file) as a tree that keeps every
// declaration and property, known or not, so that a definition is reproduced as it was read.
#pragma once

#include "host/base/text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host {

struct SyntaxItem;

// One value: a scalar as written (bare, "..." or '...') or a parenthesised list.
struct SyntaxValue {
    enum class Form : uint8_t { bare, double_quoted, single_quoted, list };
    Form form = Form::bare;
    std::string text;              // a scalar's text with its escapes decoded
    std::vector<SyntaxItem> items; // a list's entries

    static SyntaxValue bare(std::string t);
    static SyntaxValue quoted(std::string t);
    bool is_list() const { return form == Form::list; }
};

// `key=value`, or a positional value (empty key) inside a list or a data section.
struct SyntaxItem {
    std::string key;
    SyntaxValue value;
};

inline SyntaxValue SyntaxValue::bare(std::string t) {
    SyntaxValue v;
    v.text = std::move(t);
    return v;
}

inline SyntaxValue SyntaxValue::quoted(std::string t) {
    SyntaxValue v;
    v.form = Form::double_quoted;
    v.text = std::move(t);
    return v;
}

struct SourcePos {
    int line = 1, column = 1; // both counted from 1; columns in characters
};

// `keyword( items )`: the report, a band, the table, a group, an object, a trailing section.
struct Declaration {
    std::string keyword; // as written, e.g. "datawindow", "header[1]", "export.xml"
    std::vector<SyntaxItem> items;
    SourcePos pos;

    // Property by dotted path ("font.face"), compared without regard to case; a path also
    // reaches into keyed lists written as nested parentheses (`font=(face="Arial")`).
    const SyntaxValue* find(std::string_view path) const;
    SyntaxValue* find(std::string_view path);
    // Replaces the property or appends it (as written in `path`) when absent.
    void set(std::string_view path, SyntaxValue value);
    bool erase(std::string_view path);
    // Lower-case keyword.
    std::string kind() const;
    // Whether the keyword is `lower_kind` (given in lower case), without building kind().
    bool is(std::string_view lower_kind) const { return base::iequal_ascii(keyword, lower_kind); }
};

struct Definition {
    std::vector<std::string> header; // export header and comment lines, as read
    std::string release;             // N of `release N;`; empty when absent
    std::vector<Declaration> declarations;
};

// A definition that the reports built from one parsed text share: each reads the one copy,
// and a report that changes it first takes a copy of its own.
class SharedDefinition {
public:
    SharedDefinition() : p_(std::make_shared<Definition>()) {}
    SharedDefinition(Definition d) : p_(std::make_shared<Definition>(std::move(d))) {}
    const Definition& operator*() const { return *p_; }
    const Definition* operator->() const { return p_.get(); }
    bool same(const SharedDefinition& other) const { return p_ == other.p_; }
    // The definition to change, no longer shared with any other report.
    Definition& write() {
        if (p_.use_count() > 1) p_ = std::make_shared<Definition>(*p_);
        return *p_;
    }

private:
    std::shared_ptr<Definition> p_;
};

struct SyntaxError {
    std::string message;
    int line = 0, column = 0;
    // "line L, column C: message"
    std::string text() const;
};

// Parses definition text (already UTF-8, see encoding.h). Never throws; on failure answers
// nullopt and fills `error` with the first fault and its position.
std::optional<Definition> parse_definition(std::string_view text, SyntaxError& error);

// Parses one value as Modify takes it (`"..."`, `'...'`, a bare word or a list); the whole
// text must be used. Answers nullopt on a fault, with the position in `error`.
std::optional<SyntaxValue> parse_value(std::string_view text, SyntaxError& error);

// Canonical form: one declaration per line, every property followed by a blank, names bare.
std::string write_value(const SyntaxValue& value);
std::string write_declaration(const Declaration& declaration);
// The whole definition without its export header; data sections are left out unless asked.
std::string write_definition(const Definition& definition, bool with_data = false);

// Names and property paths compare in ASCII case.
inline std::string lower(std::string_view s) {
    return base::lower_ascii(s);
}
inline bool iequals(std::string_view a, std::string_view b) {
    return base::iequal_ascii(a, b);
}

} // namespace fenqar::host
