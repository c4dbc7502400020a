// Describe and Modify of the report engine.
#include "host/base/text.h"
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/expression.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace fenqar::host {

using detail::text_of;

namespace detail {

// The column's edit style, from the properties of the style it was given.
std::string edit_style(const Declaration& d) {
    // An explicit edit.style wins. Otherwise the list below is an order of precedence: a column
    // with both an editmask and an edit property answers "editmask". A column with none of them
    // answers "edit".
    if (const SyntaxValue* s = d.find("edit.style")) return lower(s->text);
    static constexpr std::string_view kStyles[] = {"editmask", "ddlb",         "dddw",
                                                   "checkbox", "radiobuttons", "edit"};
    // Read for every column of every instance: keys are compared in place, not lowered.
    for (std::string_view style : kStyles) {
        for (const auto& it : d.items) {
            const std::string_view key = it.key;
            // The dot must follow the style's name at once, so "edit.limit" belongs to "edit" but
            // "editmask.mask" does not.
            if (key.size() > style.size() && key[style.size()] == '.' &&
                iequals(key.substr(0, style.size()), style))
                return std::string(style);
            // A style may also be written as one list under its bare name, which has no dot to
            // look for.
            if (it.value.is_list() && iequals(key, style)) return std::string(style);
        }
    }
    return "edit";
}

} // namespace detail

using detail::edit_style;
using detail::find_outside;
using detail::skip_parenthesized;
using detail::skip_quoted;

namespace {

bool is_blank(char c) {
    return base::white_space.find(c) != std::string_view::npos;
}

// Splits requests at blanks outside quotes and parentheses.
std::vector<std::string_view> split_requests(std::string_view s) {
    // The views point into `s` and are valid only as long as its text is.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of blanks are skipped as a whole, so they produce no empty requests.
        while (i < s.size() && is_blank(s[i]))
            ++i;
        if (i >= s.size()) break;
        std::size_t start = i;
        int depth = 0;
        i = find_outside(s, i, base::white_space, depth);
        // "Evaluate (" may have blanks before its parenthesis.
        std::size_t j = i;
        while (j < s.size() && is_blank(s[j]))
            ++j;
        // The scan stopped at the blank after the word, so an evaluate request is continued
        // through its parentheses. After any other word, the parenthesis begins a request of its
        // own.
        if (depth == 0 && j < s.size() && s[j] == '(' &&
            iequals(s.substr(start, i - start), "evaluate"))
            i = find_outside(s, j, base::white_space, depth);
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

// A property that holds an expression answers its value, a tab and the expression in one pair
// of double quotes, whatever the expression begins with ("Page " + page() included).
std::string answer(const SyntaxValue* v, std::string_view prop) {
    // Only the first tab separates value and expression. A stored 0, tab, if(a > 1, 1, 0) is
    // answered as 0, tab, "if(a > 1, 1, 0)". Lists and "values" are returned untouched, whatever
    // tabs they contain.
    std::string t = text_of(v);
    if (v->is_list() || iequals(prop, "values")) return t;
    std::size_t tab = t.find('\t');
    if (tab == std::string::npos) return t;
    return t.substr(0, tab) + "\t\"" + t.substr(tab + 1) + "\"";
}

// Kind groups of report objects, for the painter's property defaults.
enum Group : unsigned {
    // Each group is one bit, so a default can name several kinds with | or leave some out with ALL
    // & ~L. ALL is the sum of the ten bits above it and has to grow with a new group.
    T = 1,
    C = 2,
    P = 4,
    L = 8,
    S = 16,
    B = 32,
    R = 64,
    G = 128,
    X = 256,
    O = 512,
    ALL = 1023,
};

// A kind not named here falls into O, which is reached only by defaults whose mask is built from
// ALL.
unsigned group_of(const std::string& kind) {
    if (kind == "text") return T;
    if (kind == "column") return C;
    if (kind == "compute") return P;
    if (kind == "line") return L;
    if (kind == "rectangle" || kind == "roundrectangle" || kind == "ellipse" || kind == "oval")
        return S;
    if (kind == "bitmap") return B;
    if (kind == "report") return R;
    if (kind == "graph") return G;
    if (kind == "groupbox" || kind == "button") return X;
    return O;
}

// The value is answered only for kinds whose bit is in `groups`. For the others the property
// counts as unknown, and Describe answers "!".
struct Default {
    unsigned groups;
    const char* value;
};

// What the report painter assumes for a property it did not write.
const std::map<std::string, Default, std::less<>>& object_defaults() {
    // Built on the first call and shared from then on. Keys are in lower case because
    // describe_object lowers the property before the lookup. A "?" marks a property that applies
    // to the kind but is not set, unlike "!" for one that does not apply.
    static const std::map<std::string, Default, std::less<>> m = {
        {"x", {ALL & ~L, "0"}},
        {"y", {ALL & ~L, "0"}},
        {"width", {ALL & ~L, "0"}},
        {"height", {ALL & ~L, "0"}},
        {"x1", {L, "0"}},
        {"y1", {L, "0"}},
        {"x2", {L, "0"}},
        {"y2", {L, "0"}},
        {"visible", {ALL, "1"}},
        {"tag", {ALL, "?"}},
        {"slideup", {ALL, "no"}},
        {"moveable", {ALL, "0"}},
        {"resizeable", {ALL, "0"}},
        {"border", {ALL & ~(L | S), "0"}},
        {"alignment", {T | C | P | X, "0"}},
        {"text", {T | X, ""}},
        {"font.face", {T | C | P | G | X, "Arial"}},
        {"font.height", {T | C | P | G | X, "-10"}},
        {"font.weight", {T | C | P | G | X, "400"}},
        {"font.italic", {T | C | P | G | X, "0"}},
        {"font.underline", {T | C | P | G | X, "0"}},
        {"font.strikethrough", {T | C | P | G | X, "0"}},
        {"font.charset", {T | C | P | G | X, "0"}},
        {"font.family", {T | C | P | G | X, "2"}},
        {"font.pitch", {T | C | P | G | X, "2"}},
        {"color", {T | C | P | G | X, "0"}},
        {"background.mode", {T | C | P | S | B | R | G | X, "1"}},
        {"background.color", {T | C | P | S | B | R | G | X, "536870912"}},
        {"brush.color", {S, "16777215"}},
        {"brush.hatch", {S, "6"}},
        {"pen.style", {L | S, "0"}},
        {"pen.width", {L | S, "1"}},
        {"pen.color", {L | S, "0"}},
        {"format", {C | P, "[general]"}},
        {"height.autosize", {T | C | P | R, "no"}},
        {"edit.codetable", {C, "no"}},
        {"editmask.mask", {C, "?"}},
        {"editmask.codetable", {C, "no"}},
        {"dddw.name", {C, "?"}},
        {"dddw.datacolumn", {C, "?"}},
        {"dddw.displaycolumn", {C, "?"}},
        {"checkbox.text", {C, "?"}},
        {"checkbox.on", {C, "?"}},
        {"checkbox.off", {C, "?"}},
        {"checkbox.lefttext", {C, "no"}},
        {"bitmapname", {C, "no"}},
        {"values", {C, "?"}},
        {"dbname", {C, "?"}},
        {"expression", {P, "?"}},
        {"filename", {B, "?"}},
        {"dataobject", {R, "?"}},
        {"nest_arguments", {R, "?"}},
    };
    return m;
}

// For units "1", "2" and "3" the margin is the same in both directions. For other units it is 110
// at the left and right and 96 at the top and bottom.
std::string margin_default(const std::string& units, bool horizontal) {
    if (units == "1") return "24";
    if (units == "2") return "250";
    if (units == "3") return "635";
    return horizontal ? "110" : "96";
}

// Expects a single path segment, so a caller passes "header" and not "header.1". "trailer" is
// accepted here although it needs a level; describe_band and modify_report both refuse it without
// one.
bool is_band_name(std::string_view seg) {
    std::string s = lower(seg);
    return s == "header" || s == "detail" || s == "summary" || s == "footer" || s == "trailer" ||
           s.starts_with("header[");
}

bool all_digits(std::string_view s) {
    // Empty text has no digits and is refused, since all_of alone would accept it.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits "header.1.height" into band "header.1" and property "height"; "detail.color" into
// "detail" and "color".
std::pair<std::string, std::string> split_band(std::string_view path) {
    // Digits in the second segment make it a level. For "header.1.height" the rest is "1.height"
    // and the level "1"; for "header.color" the level would be "color", so the band stays
    // "header". "trailer.2" alone yields an empty property, which the callers refuse.
    std::size_t dot = path.find('.');
    std::string first = lower(path.substr(0, dot));
    std::string_view rest = dot == std::string_view::npos ? "" : path.substr(dot + 1);
    if (first == "header" || first == "trailer") {
        std::size_t d2 = rest.find('.');
        std::string_view level = rest.substr(0, d2);
        if (all_digits(level)) {
            return {first + "." + std::string(level),
                    d2 == std::string_view::npos ? "" : lower(rest.substr(d2 + 1))};
        }
    }
    return {first, lower(rest)};
}

} // namespace

// ---------------------------------------------------------------------------------------
// Describe

std::string ReportObject::describe(std::string_view requests) const {
    std::string out;
    // A flag is used instead of testing whether `out` is empty, so that an empty first answer
    // still gets its separator and the later answers keep their place.
    bool first = true;
    for (std::string_view r : split_requests(requests)) {
        if (!first) out += '\n';
        first = false;
        out += describe_one(r);
    }
    return out;
}

std::string ReportObject::describe_one(std::string_view request) const {
    // Evaluate is tested first because its expression may contain dots, which would otherwise be
    // split as object and property. It is also answered before the test for a definition. Without
    // a parenthesis the word is treated like any object name.
    if (request.size() >= 8 && iequals(request.substr(0, 8), "evaluate")) {
        std::string_view rest = base::trim_start(request.substr(8), base::white_space);
        if (!rest.empty() && rest.front() == '(') return evaluate_request(rest);
    }
    if (!has_definition_) return "!";
    // Only the first dot separates the name, so "amount.font.height" asks object "amount" for
    // "font.height". A request with nothing after the dot answers "!".
    std::size_t dot = request.find('.');
    if (dot == std::string_view::npos || dot + 1 >= request.size()) return "!";
    std::string_view name = request.substr(0, dot);
    std::string_view prop = request.substr(dot + 1);
    if (iequals(name, "datawindow")) return describe_report(prop);
    return describe_object(name, prop);
}

std::string ReportObject::evaluate_request(std::string_view s) const {
    // The regular parser goes first, and the scan below sees only what it refuses. `s` starts at
    // the parenthesis, so the word is put back in front of it.
    if (auto req = expr::parse_evaluate_request(std::string("evaluate") + std::string(s)))
        return evaluate_text(req->expression, req->row);
    // An expression in double quotes that holds double quotes of its own, as some callers
    // write it unescaped: the expression runs up to the last quote before ", row )".
    std::size_t i = 1;
    while (i < s.size() && is_blank(s[i]))
        ++i;
    if (i >= s.size() || (s[i] != '\'' && s[i] != '"')) return "!";
    const char quote = s[i];
    std::size_t end = s.size();
    while (end > 0 && is_blank(s[end - 1]))
        --end;
    if (end == 0 || s[end - 1] != ')') return "!";
    // Searching backwards from the closing parenthesis finds the comma before the row, whatever
    // commas the expression holds. In ("a", 3) it is at 4, which leaves " 3" as the row and "a"
    // between the quotes.
    std::size_t comma = s.rfind(',', end - 1);
    if (comma == std::string_view::npos || comma <= i) return "!";
    auto row = parse_number(s.substr(comma + 1, end - 1 - comma - 1));
    std::size_t close = comma;
    // Blanks between the closing quote and the comma are stepped over, so that s[close - 1] is the
    // character that must match the opening quote.
    while (close > i && is_blank(s[close - 1]))
        --close;
    // A row is a whole number in range; anything else cannot be converted without harm.
    if (!row || close <= i + 1 || s[close - 1] != quote || std::trunc(*row) != *row ||
        std::fabs(*row) > 1e9)
        return "!";
    return evaluate_text(s.substr(i + 1, close - 1 - (i + 1)), static_cast<long>(*row));
}

// Gives the first declaration with that keyword, or null. The pointer leads into the current
// definition and must not be kept across a change to it.
const Declaration* ReportObject::declaration(std::string_view kind) const {
    for (const auto& d : def_->declarations)
        if (iequals(d.keyword, kind)) return &d;
    return nullptr;
}

const Declaration* ReportObject::group(int level) const {
    int n = 0;
    for (const auto& d : def_->declarations) {
        if (!d.is("group")) continue;
        ++n;
        auto l = parse_number(text_of(d.find("level")));
        // A group without a readable level takes its place among the groups: two groups that state
        // none are levels 1 and 2.
        if ((l ? static_cast<int>(*l) : n) == level) return &d;
    }
    return nullptr;
}

std::string ReportObject::bands_text() const {
    std::vector<std::string> bands;
    std::vector<std::pair<int, std::string>> xtab;
    for (const auto& d : def_->declarations) {
        std::string k = d.kind();
        // "header[" is seven characters long, so reading from position 7 gives 12 for
        // "header[12]". Sorting by that number puts 2 before 10, which sorting the names would
        // not.
        if (k.starts_with("header[") && k.back() == ']')
            xtab.emplace_back(std::atoi(k.c_str() + 7), d.keyword);
    }
    std::sort(xtab.begin(), xtab.end());
    // A crosstab's numbered headers take the place of the plain one, unless the definition
    // declares the plain header as well.
    if (xtab.empty() || declaration("header")) bands.push_back("header");
    for (auto& x : xtab)
        bands.push_back(lower(x.second));
    // Levels are counted up to the first one that has no group, so levels are expected to run from
    // 1 without a gap.
    int levels = 0;
    while (group(levels + 1))
        ++levels;
    for (int l = 1; l <= levels; ++l)
        bands.push_back("header." + std::to_string(l));
    bands.push_back("detail");
    // Trailers run in reverse, from the innermost group outwards. Two groups give header.1,
    // header.2, detail, trailer.2, trailer.1.
    for (int l = levels; l >= 1; --l)
        bands.push_back("trailer." + std::to_string(l));
    bands.push_back("summary");
    bands.push_back("footer");
    std::string out;
    for (std::size_t i = 0; i < bands.size(); ++i)
        out += (i ? "\t" : "") + bands[i];
    return out;
}

// Goes together with the answer to "syntax": a dynamic crosstab gives its source definition with
// the source rows, while static mode gives the generated definition with the generated rows.
std::string ReportObject::data_section() const {
    if (crosstab_built() && !crosstab_static_mode_) return data_section(crosstab_->source_rows);
    return data_section(rows_);
}

// All rows go into one declaration, value after value, with nothing to mark where a row ends. A
// reader can only divide them by the number of columns, so each row must hold one value per
// column.
std::string ReportObject::data_section(const std::vector<std::vector<Value>>& rows) {
    if (rows.empty()) return "";
    Declaration d;
    d.keyword = "data";
    for (const auto& row : rows) {
        for (const Value& v : row) {
            SyntaxItem it;
            // Nulls are written bare and texts quoted, so a text that reads "null" stays different
            // from a null.
            if (v.is_null())
                it.value = SyntaxValue::bare("null");
            else if (v.is_numeric())
                it.value = SyntaxValue::bare(to_text(v));
            else
                it.value = SyntaxValue::quoted(to_text(v));
            d.items.push_back(std::move(it));
        }
    }
    return write_declaration(d);
}

std::string ReportObject::describe_report(std::string_view path) const {
    // The first match answers: whole-report answers, then bands, the table, other sections, the
    // report's own properties and finally the defaults. What none of them knows gives "!".
    std::string p = lower(path);
    const Declaration* dw = declaration("datawindow");
    if (p == "syntax") {
        if (!crosstab_built()) return write_definition(*def_);
        // The dynamic crosstab reads as its definition; in static mode the generated report
        // is an ordinary report that Create takes as it stands.
        if (!crosstab_static_mode_) return write_definition(*crosstab_->source);
        // The section is removed from a copy, so the running report keeps it.
        Definition d = *def_;
        std::erase_if(d.declarations, [](const Declaration& x) { return x.kind() == "crosstab"; });
        return write_definition(d);
    }
    if (p == "syntax.data") return data_section();
    if (p == "data") return data_text();
    if (p == "objects") {
        std::string out;
        for (const Declaration* d : objects()) {
            std::string name = text_of(d->find("name"));
            // Names of generated copies are left out while the crosstab is dynamic, in keeping
            // with describe_object, which answers "!" for them.
            if (crosstab_hidden(name)) continue;
            if (!out.empty()) out += '\t';
            out += name;
        }
        return out;
    }
    if (p == "bands") return bands_text();
    if (p == "column.count") return std::to_string(column_count());
    if (p == "nouserprompt") return no_user_prompt_ ? "yes" : "no";
    if (p == "crosstab.staticmode") return crosstab_static_mode_ ? "yes" : "no";
    if (p == "nested") {
        // A stored property wins; without one the answer depends on whether the report contains an
        // object of kind "report".
        if (dw && dw->find("nested")) return text_of(dw->find("nested"));
        for (const Declaration* d : objects())
            if (d->kind() == "report") return "yes";
        return "no";
    }
    if (p == "sparse") {
        const Declaration* s = declaration("sparse");
        return s ? text_of(s->find("names")) : "";
    }
    if (p == "table.arguments") {
        const Declaration* t = declaration("table");
        const SyntaxValue* args = t ? t->find("arguments") : nullptr;
        if (args == nullptr || !args->is_list()) return "?";
        std::string out;
        for (const auto& a : args->items) {
            // Entries that are no list or are empty are passed over, and if nothing is left the
            // answer is "?". Two arguments answer as two lines, each with the name, a tab and the
            // type.
            if (!a.value.is_list() || a.value.items.empty()) continue;
            if (!out.empty()) out += '\n';
            out += a.value.items[0].value.text;
            if (a.value.items.size() > 1) out += "\t" + text_of(&a.value.items[1].value);
        }
        return out.empty() ? "?" : out;
    }
    std::size_t dot = p.find('.');
    std::string first = p.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : p.substr(dot + 1);
    // Bands are taken before the general sections because a path such as "header.1.color" carries
    // a level that split_band has to separate.
    if (is_band_name(first)) {
        auto [band, prop] = split_band(path);
        return describe_band(band, prop);
    }
    if (first == "table") {
        const Declaration* t = declaration("table");
        if (t == nullptr) return "!";
        // "select" is another name for "retrieve", and modify_report maps it the same way, so both
        // reach the same entry. An unset table property gives "?", a report without a table "!".
        if (rest == "select") rest = "retrieve";
        const SyntaxValue* v = t->find(rest);
        return v ? text_of(v) : "?";
    }
    // A section of its own (crosstab, label, ...) answers its properties.
    if (!rest.empty() && first != "datawindow") {
        if (const Declaration* s = declaration(first)) {
            const SyntaxValue* v = s->find(rest);
            return v ? answer(v, rest) : "?";
        }
        // Without a crosstab section, its properties still answer "?" and do not fall through to
        // the final "!".
        if (first == "crosstab") return "?";
    }
    if (dw)
        if (const SyntaxValue* v = dw->find(p)) return answer(v, p);
    // The units decide the default margins below; a report that does not state them is taken to
    // use "0".
    std::string units = dw && dw->find("units") ? dw->find("units")->text : "0";
    static const std::map<std::string, std::string, std::less<>> kDefaults = {
        {"processing", "0"},       {"units", "0"},
        {"color", "16777215"},     {"rows_per_detail", "1"},
        {"zoom", "100"},           {"timer_interval", "0"},
        {"print.paper.size", "0"}, {"print.copies", "0"},
        {"print.scale", "0"},      {"print.orientation", "0"},
        {"print.color", "1"},      {"print.documentname", ""},
        {"print.prompt", "no"},    {"print.paper.source", "0"},
        {"print.collate", "yes"},  {"readonly", "no"},
        {"grid.lines", "0"},
    };
    if (p == "print.margin.left" || p == "print.margin.right") return margin_default(units, true);
    if (p == "print.margin.top" || p == "print.margin.bottom") return margin_default(units, false);
    // The defaults come last so that a stored property overrides them. They are only answered and
    // never written into the definition.
    if (auto it = kDefaults.find(p); it != kDefaults.end()) return it->second;
    return "!";
}

std::string ReportObject::describe_band(std::string_view band, std::string_view prop) const {
    if (prop.empty()) return "!";
    std::string b = lower(band);
    const SyntaxValue* v = nullptr;
    // Each kind of band is stored differently. Group bands live inside their group's declaration,
    // so "height" of "header.1" is the key "header.height" of group 1. Crosstab headers are
    // declarations whose keyword includes the brackets. Both answer "!" when the group or header
    // does not exist.
    if (b.starts_with("header.") || b.starts_with("trailer.")) {
        std::size_t dot = b.find('.');
        const Declaration* g = group(std::atoi(b.c_str() + dot + 1));
        if (g == nullptr) return "!";
        v = g->find(b.substr(0, dot) + "." + std::string(prop));
    } else if (b.starts_with("header[")) {
        const Declaration* d = declaration(b);
        if (d == nullptr) return "!";
        v = d->find(prop);
    } else {
        if (!is_band_name(b) || b == "trailer") return "!";
        // A plain band need not be declared; `v` then stays null and the defaults below answer.
        if (const Declaration* d = declaration(b)) v = d->find(prop);
    }
    // The comparisons below expect `prop` in lower case, which split_band provides.
    if (v) return answer(v, prop);
    if (prop == "height") return "0";
    if (prop == "color") return "536870912";
    if (prop == "height.autosize") return "no";
    if (prop == "pointer") return "Arrow!";
    return "!";
}

std::string ReportObject::describe_object(std::string_view name, std::string_view prop) const {
    std::string p = lower(prop);
    // "#3" selects a column by number. It is answered through the name of an object that shows the
    // column, or through the column's own name when there is none. Numbers outside 1 to the column
    // count answer "!".
    if (name.size() > 1 && name.front() == '#') {
        auto n = parse_number(name.substr(1));
        int col = n ? static_cast<int>(*n) : 0;
        if (col < 1 || col > column_count()) return "!";
        if (p == "name") return column_name(col);
        if (const Declaration* d = column_object(col))
            return describe_object(text_of(d->find("name")), prop);
        return describe_object(column_name(col), prop);
    }
    // A "#" request that leads to a generated copy comes back through this method by name and so
    // ends here too.
    if (crosstab_hidden(name)) return "!";
    const Declaration* d = find_object(name);
    // A name that belongs to an object of another kind is not looked up among the columns. A
    // computed field that shares a column's name therefore does not take on the column's
    // properties.
    int col = d == nullptr || d->kind() == "column" ? column_number(name) : 0;
    // The table's column entry backs a column object's properties.
    const SyntaxValue* table_col = col > 0 ? table_column_entry(col) : nullptr;
    auto from_table = [&](std::string_view key) -> const SyntaxValue* {
        // These two keys are withheld because they mean something else in the table: there "type"
        // is the data type, while an object's type is its kind, such as "column".
        if (table_col == nullptr || iequals(key, "type") || iequals(key, "name")) return nullptr;
        for (const auto& it : table_col->items)
            if (iequals(it.key, key)) return &it.value;
        return nullptr;
    };
    if (d == nullptr) {
        // A column of the table that no object shows.
        if (col == 0) return "!";
        // With no object present, these answers are given directly, the number standing in for the
        // id that an object would hold.
        if (p == "type") return "column";
        if (p == "name") return column_name(col);
        if (p == "id") return std::to_string(col);
        if (p == "coltype") return lower(columns_[static_cast<std::size_t>(col) - 1].type_text);
        if (const SyntaxValue* v = from_table(p)) return answer(v, p);
        return "!";
    }
    std::string kind = d->kind();
    if (p == "type") return kind;
    if (p == "name") return text_of(d->find("name"));
    if (p == "band") {
        const SyntaxValue* b = d->find("band");
        // An object that states no band is reported in the detail band.
        return b ? lower(b->text) : "detail";
    }
    if (kind == "column") {
        if (p == "id") {
            const SyntaxValue* id = d->find("id");
            return id ? id->text : (col > 0 ? std::to_string(col) : "?");
        }
        if (p == "coltype")
            return col > 0 ? lower(columns_[static_cast<std::size_t>(col) - 1].type_text) : "!";
        if (p == "edit.style") return edit_style(*d);
    }
    // A computed field has no table entry, so its type is worked out from its expression.
    if (kind == "compute" && p == "coltype") return computed_type(text_of(d->find("expression")));
    // A property comes from the object first, then from its table column, then from the defaults
    // for its kind. A stored value therefore hides the default even when both are the same.
    if (const SyntaxValue* v = d->find(p)) return answer(v, p);
    if (const SyntaxValue* v = from_table(p)) return answer(v, p);
    const auto& defaults = object_defaults();
    if (auto it = defaults.find(p); it != defaults.end() && (it->second.groups & group_of(kind)))
        return it->second.value;
    return "!";
}

// ---------------------------------------------------------------------------------------
// Modify

namespace {

// `column` is an offset from 0, while the message counts from 1. The whole text is treated as a
// single line, so the line number does not change.
std::string error_at(std::size_t column, const std::string& message) {
    return "Line 1 Column " + std::to_string(column + 1) + ": " + message;
}

// The word needs a blank after it, so a target such as "create.visible" is not mistaken for the
// command. The length test includes that blank, which also keeps the last index in range.
bool starts_word(std::string_view s, std::size_t i, std::string_view word) {
    return s.size() >= i + word.size() + 1 && iequals(s.substr(i, word.size()), word) &&
           is_blank(s[i + word.size()]);
}

} // namespace

// Carries out the commands from left to right and returns "" when all succeed. The first error
// ends the run with its position, and changes made by earlier commands stay in place.
std::string ReportObject::modify(std::string_view s) {
    if (!has_definition_) return "Line 1 Column 1: the report has no definition";
    // Any change may touch computed fields, groups or names: compile everything anew, and
    // count the groups again once the changes are made.
    touch(true);
    // A destructor does the reset so that it happens on every way out of the loop, errors
    // included, and only after the last change.
    struct Recount {
        int& levels;
        ~Recount() { levels = -1; }
    } recount{group_levels_};
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && is_blank(s[i]))
            ++i;
        if (i >= s.size()) return "";
        std::size_t start = i;
        if (starts_word(s, i, "create")) {
            i += 6;
            while (i < s.size() && is_blank(s[i]))
                ++i;
            std::size_t decl = i;
            int depth = 0;
            // Moves to the declaration's opening parenthesis and then past the closing one. An
            // unclosed declaration gives no end position, so the limit hands the rest of the text
            // to modify_create.
            i = find_outside(s, i, "(", depth);
            i = std::min(skip_parenthesized(s, i), s.size());
            std::string err = modify_create(s.substr(decl, i - decl));
            if (!err.empty()) return error_at(decl, err);
            continue;
        }
        if (starts_word(s, i, "destroy")) {
            i += 7;
            while (i < s.size() && is_blank(s[i]))
                ++i;
            // The word "column" is optional: "destroy column amount" and "destroy amount" name the
            // same object.
            if (starts_word(s, i, "column")) {
                i += 6;
                while (i < s.size() && is_blank(s[i]))
                    ++i;
            }
            std::size_t n = i;
            while (i < s.size() && !is_blank(s[i]))
                ++i;
            std::string err = modify_destroy(s.substr(n, i - n));
            if (!err.empty()) return error_at(n, err);
            continue;
        }
        // The target ends at a blank or at "=", so blanks around the sign make no difference. In
        // a.color = "255" b.visible=0 the first target is a.color, its value includes the quotes,
        // and the loop goes on at b.visible.
        while (i < s.size() && s[i] != '=' && !is_blank(s[i]))
            ++i;
        std::string_view target = s.substr(start, i - start);
        while (i < s.size() && is_blank(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '=') return error_at(i, "incorrect syntax, '=' expected");
        ++i;
        while (i < s.size() && is_blank(s[i]))
            ++i;
        std::size_t vstart = i;
        if (i >= s.size()) return error_at(i, "incorrect syntax, a value expected");
        if (s[i] == '"' || s[i] == '\'') {
            i = skip_quoted(s, i);
        } else if (s[i] == '(') {
            i = std::min(skip_parenthesized(s, i), s.size());
        } else {
            // A bare value ends at the next blank, so one that contains blanks has to be quoted or
            // in parentheses.
            while (i < s.size() && !is_blank(s[i]))
                ++i;
        }
        std::string err = modify_one(target, s.substr(vstart, i - vstart));
        if (!err.empty())
            return error_at(err.starts_with("=") ? vstart : start,
                            err.substr(err.starts_with("=") ? 1 : 0));
    }
}

// Errors about the value start with "=" so that they are placed at the value.
std::string ReportObject::modify_one(std::string_view target, std::string_view value_text) {
    SyntaxError perr;
    auto v = parse_value(value_text, perr);
    if (!v) return "=incorrect syntax, " + perr.message;
    // Whichever quotes the request used, the value is kept in the double-quoted form.
    if (v->form == SyntaxValue::Form::single_quoted) v->form = SyntaxValue::Form::double_quoted;
    std::size_t dot = target.find('.');
    // Both sides of the dot must have text. Only the first dot separates them, so the property may
    // have dots of its own.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= target.size())
        return "incorrect syntax, object.property expected";
    std::string_view name = target.substr(0, dot);
    std::string prop = lower(target.substr(dot + 1));
    if (iequals(name, "datawindow")) return modify_report(prop, *v);
    const Declaration* found = nullptr;
    if (name.front() == '#') {
        auto n = parse_number(name.substr(1));
        // The number is compared with the ids of column objects, so a column that no object shows
        // is not found here, although Describe can answer for it.
        for (const Declaration* d : objects())
            if (d->kind() == "column" && n && parse_number(text_of(d->find("id"))) == *n) found = d;
    } else if (!crosstab_hidden(name)) {
        found = find_object(name);
    }
    if (found == nullptr) return "unknown object '" + std::string(name) + "'";
    if (prop == "type") return "the property 'type' cannot be changed";
    if (prop == "name") {
        if (v->is_list() || v->text.empty()) return "=a name expected";
        // Renaming an object to its own name is allowed, which permits a change of case only.
        if (const Declaration* other = find_object(v->text); other && other != found)
            return "=the name '" + v->text + "' is already used";
        v->form = SyntaxValue::Form::bare;
    }
    // `found` comes from read access to the definition. Only its position is carried over to the
    // one that write() returns.
    const auto at = static_cast<std::size_t>(found - def_->declarations.data());
    def_.write().declarations[at].set(prop, std::move(*v));
    // The index depends on names, so other properties can be set without rebuilding it.
    if (prop == "name") rebuild_index();
    return "";
}

// Returns the section, adding an empty one if it is missing, so a property can be set without
// checking first. The reference points into the vector of declarations and must be used before
// anything is inserted or removed.
Declaration& ReportObject::declaration_for_update(std::string_view kind) {
    Definition& def = def_.write();
    for (auto& d : def.declarations)
        if (iequals(d.keyword, kind)) return d;
    // A new section goes after the report's and the bands' declarations.
    std::size_t at = 0;
    for (std::size_t i = 0; i < def.declarations.size(); ++i) {
        // With datawindow, header, detail and table in that order, `at` ends as 3 and the new
        // section stands before the table. With none of these kinds present it goes to the front.
        std::string k = def.declarations[i].kind();
        if (k == "datawindow" || k == "header" || k == "summary" || k == "footer" ||
            k == "detail" || k.starts_with("header["))
            at = i + 1;
    }
    Declaration d;
    d.keyword = std::string(kind);
    def.declarations.insert(def.declarations.begin() + static_cast<long>(at), std::move(d));
    // The insertion moves every later declaration by one, so the positions in the index have to be
    // renewed.
    rebuild_index();
    return def.declarations[at];
}

std::string ReportObject::modify_report(std::string_view path, const SyntaxValue& v) {
    std::string p = lower(path);
    // Anything but yes, 1 or true switches the setting off; no value is refused.
    auto yes = [&] { return iequals(v.text, "yes") || v.text == "1" || iequals(v.text, "true"); };
    // This setting and the static mode are members of the report and not properties in its
    // definition, so they do not appear in the syntax.
    if (p == "nouserprompt") {
        no_user_prompt_ = yes();
        return "";
    }
    if (p == "crosstab.staticmode") {
        crosstab_static_mode_ = yes();
        return "";
    }
    static const char* const kReadOnly[] = {"syntax", "syntax.data",  "data",   "objects",
                                            "bands",  "column.count", "nested", "table.arguments"};
    // Refused before anything is stored; otherwise the last step would add them as properties of
    // the report.
    for (const char* r : kReadOnly)
        if (p == r) return "the property '" + std::string(path) + "' cannot be changed";
    std::size_t dot = p.find('.');
    std::string first = p.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : p.substr(dot + 1);
    if (p == "sparse") {
        SyntaxValue q = v;
        // A bare word is changed to a quoted one; the other forms are kept as given.
        if (q.form == SyntaxValue::Form::bare) q.form = SyntaxValue::Form::double_quoted;
        declaration_for_update("sparse").set("names", std::move(q));
        return "";
    }
    if (is_band_name(first)) {
        auto [band, prop] = split_band(path);
        // An empty property means that the path named only a band, and a trailer without a level
        // belongs to no group.
        if (prop.empty() || band == "trailer")
            return "unknown property '" + std::string(path) + "'";
        if (band.starts_with("header.") || band.starts_with("trailer.")) {
            std::size_t bd = band.find('.');
            const Declaration* g = group(std::atoi(band.c_str() + bd + 1));
            if (g == nullptr) return "unknown band '" + band + "'";
            const auto at = static_cast<std::size_t>(g - def_->declarations.data());
            // Uses the same layout that describe_band reads: "header.1.color" sets "header.color"
            // in the declaration of group 1. A group is never created here, so an unknown level is
            // an error.
            def_.write().declarations[at].set(band.substr(0, bd) + "." + prop, v);
            return "";
        }
        // The other bands are declarations of their own and are added when the definition lacks
        // them.
        declaration_for_update(band).set(prop, v);
        return "";
    }
    if (first == "table" && !rest.empty()) {
        if (rest == "select") rest = "retrieve";
        declaration_for_update("table").set(rest, v);
        return "";
    }
    // Only a section that exists already is changed here. Print properties are left to the last
    // step, which stores them in the report's declaration under their full name, such as
    // "print.margin.left", where describe_report looks for them.
    if (!rest.empty() && first != "print" && first != "datawindow" && declaration(first)) {
        declaration_for_update(first).set(rest, v);
        return "";
    }
    // The full path becomes the key, so "grid.lines" is stored with its dot. The name is not
    // checked against a list of known properties.
    declaration_for_update("datawindow").set(p, v);
    return "";
}

std::string ReportObject::modify_create(std::string_view text) {
    SyntaxError err;
    auto def = parse_definition(text, err);
    if (!def) return "incorrect syntax, " + err.message;
    if (def->declarations.empty()) return "incorrect syntax, a declaration expected";
    for (auto& d : def->declarations) {
        if (detail::is_object_declaration(d)) {
            if (const SyntaxValue* n = d.find("name"); n && find_object(n->text))
                return "the name '" + n->text + "' is already used";
            auto& decls = def_.write().declarations;
            // New objects follow the last existing one, whose position ends the list of object
            // positions. Without any object they go to the end of the definition.
            std::size_t at = object_decls_.empty()
                                 ? decls.size()
                                 : static_cast<std::size_t>(object_decls_.back()) + 1;
            decls.insert(decls.begin() + static_cast<long>(at), std::move(d));
        } else {
            def_.write().declarations.push_back(std::move(d));
        }
        // Rebuilt within the loop so that the next declaration sees this one: a repeated name in
        // the same text is refused, and the next object is placed after this one.
        rebuild_index();
    }
    name_objects();
    // Rebuilt once more after name_objects, so that the index holds the names as they stand at the
    // end.
    rebuild_index();
    return "";
}

// Removes the object's declaration and nothing else: a column it showed remains in the table with
// its data, and expressions that name the object are not changed.
std::string ReportObject::modify_destroy(std::string_view name) {
    const Declaration* d = find_object(name);
    if (d == nullptr) return "unknown object '" + std::string(name) + "'";
    // The position is taken before write(), as in modify_one, because `d` points into the
    // definition as it was read.
    const auto at = d - def_->declarations.data();
    auto& decls = def_.write().declarations;
    decls.erase(decls.begin() + at);
    rebuild_index();
    return "";
}

} // namespace fenqar::host
