// Expressions inside the report: the engine's view of the report, Evaluate, computed fields,
// display values and item texts.
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/format.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/host_locale.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_context.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/sql/column_value.h"

namespace fenqar::host {

using detail::edit_style;
using detail::ReportContext;
using detail::text_of;

namespace detail {

namespace {

// Compiled texts kept per report; past this many the cache starts again (a caller that builds
// a new text for every row, such as a search by value, would otherwise grow it without end).
constexpr std::size_t max_compiled = 4096;

// The group level of a band name ("header.2", "trailer.1"); 0 for other bands.
int band_level(const Declaration& d) {
    // Splits the lower-cased name at its first dot: "Header.2" gives kind "header" and level 2,
    // while "detail" or a plain "header" has no dot and gives 0. Level 0 makes range() fall back
    // to the whole report.
    std::string band = lower(text_of(d.find("band")));
    std::size_t dot = band.find('.');
    if (dot == std::string::npos) return 0;
    std::string kind = band.substr(0, dot);
    if (kind != "header" && kind != "trailer") return 0;
    auto n = parse_number(band.substr(dot + 1));
    return n ? static_cast<int>(*n) : 0;
}

} // namespace

// A missing or unreadable id gives 0. Column ids start at 1, so the range checks of the callers
// turn that 0 into "no such column".
int id_of(const Declaration& d) {
    auto n = parse_number(text_of(d.find("id")));
    return n ? static_cast<int>(*n) : 0;
}

// The reference points into the cache and lives until clear(). group_starts() holds several of
// these while it compiles more texts, so the container must keep its entries in place when others
// are added.
const expr::Expression& ReportContext::compiled(std::string_view text) const {
    auto it = compiled_.find(text);
    if (it != compiled_.end()) return it->second;
    // Crosstab functions read as generated names once the crosstab is built.
    const std::string source = r_.crosstab_built() ? r_.crosstab_rewrite(text) : std::string(text);
    // The key is the text as the caller wrote it, not the rewritten source. An entry therefore
    // reflects whether the crosstab was built when it was compiled, and has to be dropped through
    // clear() if that changes.
    return compiled_.emplace(std::string(text), expr::compile(source, this)).first->second;
}

// Ends the life of every reference handed out by compiled(), so it must not run while an
// expression is being evaluated. The group starts go too and are worked out again on the next
// request.
void ReportContext::clear() {
    compiled_.clear();
    group_starts_.clear();
    groups_version_ = 0;
}

// Names resolve in a fixed order: table columns, then report objects, then arguments and crosstab
// functions. An earlier kind hides a later one, and an object that is neither a compute nor a
// column ends the search without trying the arguments.
std::optional<expr::Field> ReportContext::find(std::string_view name) const {
    if (auto it = r_.column_by_name_.find(name); it != r_.column_by_name_.end())
        return expr::Field{expr::Field::Kind::column, it->second, r_.column_type(it->second)};
    const Declaration* d = r_.find_object(name);
    if (d == nullptr) return find_other(name);
    // The index is the distance from the start of the declarations, so find_object() has to answer
    // a pointer into that same vector.
    const int index = static_cast<int>(d - r_.def_->declarations.data());
    if (d->is("compute"))
        return expr::Field{expr::Field::Kind::computed, index, ValueType::null_type};
    if (d->is("column")) {
        int id = id_of(*d);
        if (id < 1 || id > r_.column_count()) return std::nullopt;
        // A column shown under a name of its own keeps its object, for its code table.
        return expr::Field{expr::Field::Kind::computed, -(index + 1), r_.column_type(id)};
    }
    return std::nullopt;
}

// These fields have no declaration, so their indexes are shifted into ranges of their own,
// starting at argument_field_base and crosstab_field_base. item() and object_of() tell them apart
// by these bases alone.
std::optional<expr::Field> ReportContext::find_other(std::string_view name) const {
    for (std::size_t i = 0; i < r_.argument_defs_.size(); ++i) {
        if (!iequals(r_.argument_defs_[i].name, name)) continue;
        auto t = sql::column_value_type(r_.argument_defs_[i].type);
        return expr::Field{expr::Field::Kind::computed, argument_field_base + static_cast<int>(i),
                           t.value_or(ValueType::string)};
    }
    constexpr std::string_view prefix = "crosstab_fn_";
    if (r_.crosstab_built() && name.size() > prefix.size() &&
        iequals(name.substr(0, prefix.size()), prefix)) {
        // With four functions, "crosstab_fn_3" is accepted and "crosstab_fn_4" is not.
        auto n = parse_number(name.substr(prefix.size()));
        if (n && *n >= 0 && *n < static_cast<double>(r_.crosstab_->functions.size()))
            return expr::Field{expr::Field::Kind::computed,
                               crosstab_field_base + static_cast<int>(*n), ValueType::number};
    }
    return std::nullopt;
}

std::optional<expr::Field> ReportContext::column(int id) const {
    if (id < 1 || id > r_.column_count()) return std::nullopt;
    return expr::Field{expr::Field::Kind::column, id, r_.column_type(id)};
}

long ReportContext::row_count() const {
    return r_.row_count();
}

// Answers null for arguments and crosstab functions, and also for a table column that no object
// shows, so callers must be ready for a field without a declaration.
const Declaration* ReportContext::object_of(const expr::Field& f) const {
    const auto& decls = r_.def_->declarations;
    if (f.kind == expr::Field::Kind::computed && f.index >= argument_field_base) return nullptr;
    if (f.kind == expr::Field::Kind::computed) {
        std::size_t i = static_cast<std::size_t>(f.index < 0 ? -f.index - 1 : f.index);
        return i < decls.size() ? &decls[i] : nullptr;
    }
    return r_.column_object(f.index);
}

// Picks the source by the field's kind and index range: cells of the data, crosstab functions,
// arguments, and last the computed fields, which are evaluated on the spot. Rows outside the data
// give a null value rather than an error.
Value ReportContext::item(const expr::Field& f, long row) const {
    if (f.kind == expr::Field::Kind::column || f.index < 0) {
        // For a table column the index is the column id itself. For a column under its own name
        // the index leads to the declaration, and the id is read from there.
        int id = f.index;
        if (f.kind == expr::Field::Kind::computed) {
            const Declaration* d = object_of(f);
            id = d ? id_of(*d) : 0;
        }
        const Value* v = r_.cell(row, id);
        return v ? *v : Value::null(f.type);
    }
    // Must come before the argument test, which these higher indexes would pass as well.
    if (f.index >= crosstab_field_base) {
        if (row < 1 || row > r_.row_count()) return Value::null(f.type);
        return r_.crosstab_function(f.index - crosstab_field_base, row);
    }
    if (f.index >= argument_field_base) {
        // A retrieval argument: its value in the last retrieval, at every row.
        const std::size_t i = static_cast<std::size_t>(f.index - argument_field_base);
        return i < r_.arguments_.size() ? r_.arguments_[i] : Value::null(f.type);
    }
    // Row 0 is let through here, unlike for crosstab functions, because computed_type() evaluates
    // at row 0 when the report has no rows.
    if (row < 0 || row > r_.row_count()) return Value();
    const Declaration* d = object_of(f);
    if (d == nullptr) return Value();
    // A computed field may read another one that sits in a different band. Each runs with the
    // level of its own band, which range() consults, and the level of the reader is put back
    // afterwards: a field in "trailer.1" reading one in the detail band goes from 1 to 0 and back
    // to 1.
    const int saved = band_level_;
    band_level_ = band_level(*d);
    const expr::Expression& e = compiled(text_of(d->find("expression")));
    // The field itself just reads as null. The mark lets ReportObject::evaluate() turn the
    // outermost answer into a syntax error.
    if (!e.valid() && e.status() == expr::Status::syntax_error) broken_compute_ = true;
    expr::Evaluation ev = expr::evaluate(e, *this, row);
    band_level_ = saved;
    return ev.ok() ? ev.value : Value();
}

// Works out, for each group level, the ascending list of rows at which a group begins, and keeps
// it until the report's version moves on. A group key may itself ask for a group range;
// computing_groups_ makes that inner call return at once instead of recursing, and group_range()
// then answers with the whole report.
const std::vector<std::vector<long>>& ReportContext::group_starts() const {
    if (groups_version_ == r_.version_ || computing_groups_) return group_starts_;
    computing_groups_ = true;
    group_starts_.clear();
    const long count = r_.row_count();
    const int levels = r_.group_levels();
    // Has one slot more than there are rows because rows count from 1. It outlives the level loop
    // on purpose: a break at an outer level also breaks all deeper ones. If level 1 starts at rows
    // 1 and 5 and the level 2 key changes only at row 3, level 2 starts at 1, 3 and 5.
    std::vector<char> changed(static_cast<std::size_t>(count) + 1, 0);
    for (int level = 1; level <= levels; ++level) {
        // A level without usable keys keeps this empty and then starts only at row 1 and where an
        // outer level starts.
        std::vector<const expr::Expression*> keys;
        if (const Declaration* g = r_.group(level)) {
            if (const SyntaxValue* by = g->find("by")) {
                if (by->is_list()) {
                    for (const auto& it : by->items)
                        if (!it.value.is_list() && !it.value.text.empty())
                            keys.push_back(&compiled(it.value.text));
                } else if (!by->text.empty()) {
                    keys.push_back(&compiled(by->text));
                }
            }
        }
        std::vector<Value> prev(keys.size()), cur(keys.size());
        std::vector<long> starts;
        for (long row = 1; row <= count; ++row) {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                expr::Evaluation ev = expr::evaluate(*keys[k], *this, row);
                cur[k] = ev.ok() ? ev.value : Value();
            }
            // Row 1 opens a group whatever its keys are, which also keeps the still empty prev
            // from being compared.
            bool differs = row == 1;
            for (std::size_t k = 0; !differs && k < keys.size(); ++k)
                differs = expr::compare(cur[k], prev[k]) != 0;
            auto& c = changed[static_cast<std::size_t>(row)];
            if (differs) c = 1;
            if (c) starts.push_back(row);
            // The current keys become the previous ones without a copy. The old values left in cur
            // are all overwritten at the next row.
            prev.swap(cur);
        }
        group_starts_.push_back(std::move(starts));
    }
    groups_version_ = r_.version_;
    computing_groups_ = false;
    return group_starts_;
}

// An unknown level, or a call made while the groups are being computed, covers the whole report. A
// row outside the data gives {1, 0}, a range with no rows.
expr::RowRange ReportContext::group_range(int level, long row) const {
    const auto& all = group_starts();
    if (computing_groups_ || level < 1 || static_cast<std::size_t>(level) > all.size())
        return {1, row_count()};
    if (row < 1 || row > row_count()) return {1, 0};
    const auto& starts = all[static_cast<std::size_t>(level) - 1];
    // Finds the first start after the row; the one before it opens the row's group. With starts 1,
    // 3, 5 and six rows, row 4 gives 3 to 4, and row 5 finds no later start and gives 5 to 6.
    auto it = std::upper_bound(starts.begin(), starts.end(), row);
    long first = it == starts.begin() ? 1 : *(it - 1);
    long last = it == starts.end() ? row_count() : *it - 1;
    return {first, last};
}

// An explicit group scope uses its own level. Without a scope, the band of the computed field
// being evaluated decides, so the same sum covers one group in "trailer.1" and all rows in the
// detail band.
expr::RowRange ReportContext::range(expr::Scope scope, int level, long row) const {
    if (scope == expr::Scope::group) return group_range(level, row);
    if (scope == expr::Scope::none && band_level_ > 0) return group_range(band_level_, row);
    return {1, row_count()};
}

long ReportContext::current_row() const {
    return r_.get_row();
}

std::string ReportContext::describe(std::string_view request) const {
    return r_.describe(request);
}

namespace {

// "display<TAB>data/display<TAB>data/": the display text of the entry whose data value
// equals `v`. A display text may hold slashes: an entry's data value ends at the first slash
// after its tab.
std::optional<std::string> code_table_lookup(std::string_view table, const Value& v) {
    // For "Yes<TAB>1/No<TAB>0/" and the value 0, the first entry yields "Yes" and "1" and moves i
    // to 6, and the second yields "No" and "0" and matches. A last entry may lack its slash; a
    // remainder without a tab ends the search.
    std::size_t i = 0;
    while (i < table.size()) {
        std::size_t tab = table.find('\t', i);
        if (tab == std::string_view::npos) break;
        std::size_t slash = table.find('/', tab + 1);
        if (slash == std::string_view::npos) slash = table.size();
        std::string display(table.substr(i, tab - i));
        std::string data(table.substr(tab + 1, slash - tab - 1));
        i = slash + 1;
        // The data text is read in the type of the value, so a number matches by amount and not by
        // spelling. Booleans are compared as strings.
        ValueType type = v.type() == ValueType::null_type || v.type() == ValueType::boolean
                             ? ValueType::string
                             : v.type();
        auto dv = from_text(data, type);
        if (dv && !dv->is_null() && expr::compare(*dv, v) == 0) return display;
        // Strings are also compared byte for byte, so a match does not depend on how from_text
        // reads the entry.
        if (v.type() == ValueType::string && data == v.str()) return display;
    }
    return std::nullopt;
}

bool yes(const SyntaxValue* v) {
    return v != nullptr && (iequals(v->text, "yes") || v->text == "1" || iequals(v->text, "true"));
}

} // namespace

// A null item gives no answer at all, which differs from the empty text of a check box that is
// off. Whatever finds no display text of its own falls back to the default text of the value.
std::optional<std::string> ReportContext::lookup_display(const expr::Field& f, long row) const {
    const Value v = item(f, row);
    if (v.is_null()) return std::nullopt;
    const std::string plain = expr::default_text(v, locale());
    const Declaration* d = object_of(f);
    if (d == nullptr || d->kind() != "column") return plain;
    const std::string style = edit_style(*d);
    if (style == "dddw") return r_.dddw_display(*d, v).value_or(plain);
    // The code table sits on the column object or on the table's column entry.
    const SyntaxValue* values = d->find("values");
    if (values == nullptr) values = r_.table_column_property(id_of(*d), "values");
    // List, radio button and check box styles consult the table by themselves; edit and editmask
    // only when their codetable property is on.
    bool coded = style == "ddlb" || style == "radiobuttons" || style == "checkbox" ||
                 (style == "edit" && yes(d->find("edit.codetable"))) ||
                 (style == "editmask" && yes(d->find("editmask.codetable")));
    if (!coded) return plain;
    if (values != nullptr)
        if (auto display = code_table_lookup(text_of(values), v)) return display;
    if (style == "checkbox") {
        // A check box without a table of its own shows its text when on.
        const SyntaxValue* on = d->find("checkbox.on");
        if (on != nullptr) {
            auto onv = from_text(on->text,
                                 v.type() == ValueType::null_type ? ValueType::string : v.type());
            if (onv && expr::compare(*onv, v) == 0) return text_of(d->find("checkbox.text"));
            // The off value is looked at only when an on value is declared. A value equal to
            // neither shows as plain text.
            if (const SyntaxValue* off = d->find("checkbox.off")) {
                auto offv = from_text(off->text, v.type());
                if (offv && expr::compare(*offv, v) == 0) return std::string();
            }
        }
    }
    return plain;
}

long ReportContext::row_height(long row) const {
    return r_.row_height(row);
}

const expr::Locale& ReportContext::locale() const {
    return host_locale();
}

std::optional<uint64_t> ReportContext::data_version() const {
    return r_.version_;
}

} // namespace detail

// ---------------------------------------------------------------------------------------

ReportObject::ReportObject() : context_(std::make_unique<ReportContext>(*this)) {}

// The new version alone makes the group starts stale, so changes of data keep the compiled texts.
// A changed definition can alter what names in those texts resolve to, so they are dropped as
// well.
void ReportObject::touch(bool definition) {
    ++version_;
    if (definition) context_->clear(), group_levels_ = -1;
}

const expr::Locale& ReportObject::locale() const {
    return host_locale();
}

expr::Evaluation ReportObject::evaluate(std::string_view expression, long row) const {
    // Forget old texts only between outermost evaluations: inner ones run on them.
    thread_local int depth = 0;
    // The depth is shared by all reports on the thread, so an evaluation started from inside
    // another report's evaluation counts as an inner one.
    if (depth == 0 && context_->compiled_count() > detail::max_compiled) context_->clear();
    // Discards a mark left by earlier work, such as get_item_text() reading a computed field
    // directly, which would otherwise fail this unrelated expression.
    if (depth == 0) context_->take_broken_compute();
    ++depth;
    expr::Evaluation ev = expr::evaluate(context_->compiled(expression), *context_, row);
    --depth;
    // A computed field that does not parse makes what reads it fail as that text itself would.
    if (depth == 0 && context_->take_broken_compute() && ev.ok())
        ev = expr::Evaluation{expr::Status::syntax_error, Value()};
    return ev;
}

std::string ReportObject::evaluate_text(std::string_view expression, long row) const {
    if (!has_definition_) return "!";
    return expr::describe_answer(evaluate(expression, row), locale());
}

// Judges the type from a single sample, the value at row 1, or at row 0 in an empty report. A null
// or boolean result is reported as "number".
std::string ReportObject::computed_type(std::string_view expression) const {
    expr::Evaluation ev = evaluate(expression, row_count() > 0 ? 1 : 0);
    if (!ev.ok()) return "!";
    switch (ev.value.type()) {
    case ValueType::string:
        return "char(255)";
    case ValueType::decimal:
        return "decimal";
    case ValueType::date:
        return "date";
    case ValueType::time:
        return "time";
    case ValueType::datetime:
        return "datetime";
    default:
        return "number";
    }
}

// The lookup table is indexed by column id, so slot 0 is never answered; a negative entry means
// that no object shows the column.
const Declaration* ReportObject::column_object(int column) const {
    if (column < 1 || static_cast<std::size_t>(column) >= column_object_by_id_.size())
        return nullptr;
    const int i = column_object_by_id_[static_cast<std::size_t>(column)];
    return i < 0 ? nullptr : &def_->declarations[static_cast<std::size_t>(i)];
}

const SyntaxValue* ReportObject::table_column_property(int column, std::string_view key) const {
    if (const SyntaxValue* entry = table_column_entry(column))
        for (const auto& p : entry->items)
            if (iequals(p.key, key)) return &p.value;
    return nullptr;
}

std::optional<std::string> ReportObject::lookup_display(long row, std::string_view column) const {
    std::optional<expr::Field> f;
    // "#3" addresses a column by its number. Text after the sign that is not a number becomes 0,
    // which column() refuses.
    if (column.size() > 1 && column.front() == '#') {
        auto n = parse_number(column.substr(1));
        f = context_->column(n ? static_cast<int>(*n) : 0);
    } else {
        f = context_->find(column);
    }
    if (!f || row < 1 || row > row_count()) return std::nullopt;
    return context_->lookup_display(*f, row);
}

// Applies the display format only and never the code table, which is the business of
// lookup_display(). Unknown names, rows outside the data and null values all give an empty text.
std::string ReportObject::get_item_text(long row, std::string_view column) const {
    auto f = context_->find(column);
    if (!f || row < 1 || row > row_count()) return "";
    const Value v = context_->item(*f, row);
    if (v.is_null()) return "";
    const expr::Locale& loc = locale();
    const Declaration* d = context_->object_of(*f);
    std::string format;
    if (d != nullptr) {
        format = text_of(d->find("format"));
        // A format given by expression takes the expression's value at the row.
        if (std::size_t tab = format.find('\t'); tab != std::string::npos) {
            // The property holds a fixed format, a tab and the expression, which may be wrapped in
            // double quotes. The part before the tab is the fallback when the expression fails or
            // does not give a string.
            std::string e = format.substr(tab + 1);
            if (e.size() >= 2 && e.front() == '"' && e.back() == '"') e = e.substr(1, e.size() - 2);
            expr::Evaluation ev = evaluate(e, row);
            format = ev.ok() && ev.value.type() == ValueType::string ? ev.value.str()
                                                                     : format.substr(0, tab);
        }
    }
    // An edit mask counts only where no specific format is set: an empty format or one containing
    // "general" in any case. Any other format wins over the mask.
    std::string lf = lower(format);
    if (format.empty() || lf.find("general") != std::string::npos) {
        if (d != nullptr && d->kind() == "column" && edit_style(*d) == "editmask")
            if (const SyntaxValue* mask = d->find("editmask.mask"); mask && !mask->text.empty())
                return expr::apply_edit_mask(v, mask->text, loc);
        return expr::default_text(v, loc);
    }
    return expr::format_value(v, format, loc).text;
}

} // namespace fenqar::host
