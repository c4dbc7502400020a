// Crosstabs: the report built from the retrieved rows and the template objects of a crosstab
// definition, and the crosstab functions of its totals.
#include "host/base/text.h"
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/host_locale.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/scan.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace fenqar::host {

using detail::rewrite_outside_literals;
using detail::skip_parenthesized;
using detail::split_outside;
using detail::text_of;

namespace {

// Turns a crosstab definition and its retrieved rows into an ordinary report, which stands in for
// the source until that is restored. The build evaluates expressions while the source is still in
// place, gathers distinct row and column keys with an accumulator per cell, then generates
// columns, objects and rows, each step reading what earlier ones left in a shared working struct.
// Column ids recorded with the table tie together the copied objects, the rows and the crosstab
// functions. Calls of those functions are rewritten to indexed names and evaluated later across
// the copies in one generated row.
bool blank(char c) {
    return base::white_space.find(c) != std::string_view::npos;
}

// The result is an owned string, so it stays valid when the argument was a temporary.
std::string trim(std::string_view s) {
    return std::string(base::trim(s, base::white_space));
}

// Bytes from 0x80 up count as identifier characters, so a name with multi-byte letters stays
// whole. The casts are needed: isalnum is undefined for negative values, and where char is signed
// the comparison with 0x80 could not hold.
bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
           c == '%' || (static_cast<unsigned char>(c) >= 0x80);
}

// Replaces every identifier equal to a key of `names` (case ignored) outside string literals.
std::string replace_names(std::string_view text, const std::map<std::string, std::string>& names) {
    return rewrite_outside_literals(text, [&](std::size_t i, std::string& out) {
        const char c = text[i];
        // A digit does not begin a name, so a number such as 12 is passed on digit by digit
        // without a lookup.
        if (!ident_char(c) || std::isdigit(static_cast<unsigned char>(c))) {
            out += c;
            return i + 1;
        }
        // The whole run is read before the lookup so that only complete identifiers match: with
        // "amount" mapped to "amount_2", the word "amount_tax" stays as it is.
        std::size_t j = i;
        while (j < text.size() && ident_char(text[j]))
            ++j;
        const std::string word(text.substr(i, j - i));
        auto it = names.find(lower(word));
        out += it != names.end() ? it->second : word;
        return j;
    });
}

// "sum(amount for crosstab)": the aggregate and the expression it runs over.
struct ValueSpec {
    std::string function;
    std::string expression;
};

// Text that is no call, having no parenthesis or not ending in one, becomes a bare expression
// under "first". "Sum( amount for crosstab )" gives the function "sum" and the expression
// "amount".
ValueSpec parse_value_spec(std::string_view text) {
    ValueSpec v;
    std::string t = trim(text);
    std::size_t open = t.find('(');
    if (open == std::string::npos || t.back() != ')') {
        v.function = "first";
        v.expression = t;
        return v;
    }
    v.function = lower(trim(std::string_view(t).substr(0, open)));
    // The length leaves out everything up to the opening parenthesis as well as the final one: in
    // "sum(amount)" the parenthesis is at 3 and the size is 11, so 6 characters from position 4
    // remain.
    std::string inner = t.substr(open + 1, t.size() - open - 2);
    std::string li = lower(inner);
    // Only the last "for" is cut, and only with a blank before it and nothing but "crosstab" after
    // it, so a column called "format" survives. Positions found in the lowered copy are applied to
    // `inner`, which relies on both having the same length.
    std::size_t f = li.rfind("for");
    if (f != std::string::npos && f > 0 && blank(li[f - 1]) && trim(li.substr(f + 3)) == "crosstab")
        inner = inner.substr(0, f);
    v.expression = trim(inner);
    // These are the functions result() can answer; any other name falls back to "first". A
    // function added there must be listed here too.
    static const char* const kKnown[] = {"sum", "avg", "count", "max", "min", "first", "last"};
    if (std::find(std::begin(kKnown), std::end(kKnown), v.function) == std::end(kKnown))
        v.function = "first";
    return v;
}

// The first differing element decides, and a key that is a prefix of another sorts before it.
// Sorting, duplicate removal and the lookup in key_index must share this order, or the binary
// search would miss keys.
int compare_keys(const std::vector<Value>& a, const std::vector<Value>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (int c = expr::compare(a[i], b[i])) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Sorting puts equal keys side by side, which std::unique needs. Because the sort is stable, the
// key kept from a run of equals is the one of the earliest source row.
std::vector<std::vector<Value>> distinct_sorted(std::vector<std::vector<Value>> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return compare_keys(a, b) < 0; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return compare_keys(a, b) == 0; }),
               keys.end());
    return keys;
}

// Expects `keys` from distinct_sorted with `k` among them. For an absent key the binary search
// gives the place where it would be inserted, not a failure, so aggregate looks up only keys it
// collected itself.
std::size_t key_index(const std::vector<std::vector<Value>>& keys, const std::vector<Value>& k) {
    auto it = std::lower_bound(keys.begin(), keys.end(), k,
                               [](const auto& a, const auto& b) { return compare_keys(a, b) < 0; });
    return static_cast<std::size_t>(it - keys.begin());
}

// Gathers enough to answer any of the functions, though `best` is filled for max and min only.
// Keeping `rows` apart from `count` tells a cell that no source row reached, whose count is null,
// from one holding only nulls, whose count is 0.
struct Accumulator {
    double sum = 0;
    long count = 0; // non-null values
    long rows = 0;  // source rows in the cell
    Value best, first, last;
};

// The row is counted before the null test, and a null changes nothing else. The values 4, null and
// 8 leave rows 3, count 2 and sum 12, hence an average of 6.
void add(Accumulator& a, const std::string& function, const Value& v) {
    ++a.rows;
    if (v.is_null()) return;
    if (a.count == 0) a.first = v;
    a.last = v;
    ++a.count;
    if (v.is_numeric()) a.sum += v.num();
    if (function == "max" || function == "min") {
        // A null `best` means nothing has been taken yet, so the first value enters without a
        // comparison. The strict test keeps the earlier of two equal values.
        int c = a.best.is_null() ? 0 : expr::compare(v, a.best);
        if (a.best.is_null() || (function == "max" ? c > 0 : c < 0)) a.best = v;
    }
}

// The order of the tests matters: count comes before the test for no values so that it yields 0
// there, and that test comes before avg so that it never divides by zero. "first" is what remains
// for the last line.
Value result(const Accumulator& a, const std::string& function) {
    if (a.rows == 0) return Value();
    if (function == "count") return Value(static_cast<double>(a.count));
    if (a.count == 0) return Value();
    if (function == "sum") return Value(a.sum);
    if (function == "avg") return Value(a.sum / static_cast<double>(a.count));
    if (function == "max" || function == "min") return a.best;
    if (function == "last") return a.last;
    return a.first;
}

// Text that does not read as a number gives 0, and a fraction is cut towards zero, so "12.7" gives
// 12.
long number_of(const Declaration& d, const char* key) {
    auto n = parse_number(text_of(d.find(key)));
    return n ? static_cast<long>(*n) : 0;
}

// A line is placed by its two ends, so both move by the same distance to keep its length and
// slope. A distance of 0 rewrites nothing, leaving the property texts as the source wrote them.
void shift(Declaration& d, long dx) {
    if (dx == 0) return;
    if (d.kind() == "line") {
        d.set("x1", SyntaxValue::quoted(std::to_string(number_of(d, "x1") + dx)));
        d.set("x2", SyntaxValue::quoted(std::to_string(number_of(d, "x2") + dx)));
    } else {
        d.set("x", SyntaxValue::quoted(std::to_string(number_of(d, "x") + dx)));
    }
}

// Copy 0 keeps the source's name, so references to that name still find an object. The next copies
// of "amount" are "amount_1" and "amount_2".
std::string copy_name(const std::string& base, std::size_t k) {
    return k == 0 ? base : base + "_" + std::to_string(k);
}

// Working values of one construction of a crosstab: read from the source rows under the
// source definition, then the generated definition and rows that replace them.
struct CrosstabBuild {
    std::vector<std::string> col_exprs, row_exprs; // the crosstab's columns and rows
    std::vector<ValueSpec> values;                 // its values
    // Points into the report's own definition, so it is for use only before build_crosstab moves
    // that definition away.
    const Declaration* source_table = nullptr;
    std::vector<std::vector<Value>> row_keys, col_keys; // distinct, in order
    std::vector<Accumulator> cells;                     // per row key, copy and value
    Declaration table;                                  // the generated table
    std::vector<ValueType> col_types;                   // of the generated table's columns
    std::map<std::string, int> row_ids;                 // lower source column name -> new id
    std::vector<std::string> value_names, value_types;  // per value; "" keeps the source type
    std::map<std::string, std::size_t> value_of;        // lower source name -> value index
    bool block = false; // the detail band holds value columns, which repeat once per copy
    // The range starts inverted, so the first value column found sets both ends. If none is found
    // bx1 stays above bx2, which is how find_repeated_block tells that there is no block.
    long bx1 = std::numeric_limits<long>::max(), bx2 = std::numeric_limits<long>::min();
    long span = 0; // the distance from one copy of the block to the next
    std::unique_ptr<detail::CrosstabState> state = std::make_unique<detail::CrosstabState>();
    Definition gen;
    std::vector<std::vector<Value>> rows;

    // One copy of the values for every distinct column key.
    std::size_t copies() const { return col_keys.size(); }
    // Cells are ordered by row key, then copy, then value. With 3 copies and 2 values, row 1, copy
    // 2, value 1 is at (1 * 3 + 2) * 2 + 1 = 11. The column keys must be final before the first
    // use, since their number is part of the stride.
    Accumulator& cell(std::size_t ri, std::size_t k, std::size_t v) {
        return cells[(ri * copies() + k) * values.size() + v];
    }
};

// False when the crosstab names no column or no value.
bool read_lists(const Declaration& xt, CrosstabBuild& w) {
    w.col_exprs = split_outside(text_of(xt.find("columns")), ",\t", base::white_space);
    w.row_exprs = split_outside(text_of(xt.find("rows")), ",\t", base::white_space);
    for (const std::string& v : split_outside(text_of(xt.find("values")), ",\t", base::white_space))
        w.values.push_back(parse_value_spec(v));
    // The row list may be empty. Every source row then has the same empty row key, and the report
    // comes out with a single row.
    return !w.col_exprs.empty() && !w.values.empty();
}

// The distinct row and column keys, and each cell's values accumulated.
void aggregate(const ReportObject& r, CrosstabBuild& w) {
    const long n_rows = r.row_count();
    // Two passes are needed because a cell's position is known only once all keys are sorted. The
    // first keeps each row's evaluated keys and values, and the second adds them in source order,
    // on which "first" and "last" depend.
    struct SourceRow {
        std::vector<Value> row_key, col_key, values;
    };
    std::vector<SourceRow> source(static_cast<std::size_t>(n_rows));
    // An expression that fails to evaluate counts as null instead of stopping the build. In a key
    // this groups the failing rows under the null key.
    auto eval = [&](const std::string& e, long row) {
        expr::Evaluation ev = r.evaluate(e, row);
        return ev.ok() ? ev.value : Value();
    };
    for (long row = 1; row <= n_rows; ++row) {
        // The report numbers its rows from 1, the vector from 0.
        SourceRow& s = source[static_cast<std::size_t>(row) - 1];
        for (const auto& e : w.row_exprs)
            s.row_key.push_back(eval(e, row));
        for (const auto& e : w.col_exprs)
            s.col_key.push_back(eval(e, row));
        for (const auto& v : w.values)
            s.values.push_back(eval(v.expression, row));
        w.row_keys.push_back(s.row_key);
        w.col_keys.push_back(s.col_key);
    }
    w.row_keys = distinct_sorted(std::move(w.row_keys));
    w.col_keys = distinct_sorted(std::move(w.col_keys));
    // Both key lists must be final here: 4 row keys, 3 column keys and 2 values make 24 cells. A
    // cell that no source row reaches keeps its fresh accumulator and later gives null.
    w.cells.resize(w.row_keys.size() * w.copies() * w.values.size());
    for (const SourceRow& s : source) {
        std::size_t ri = key_index(w.row_keys, s.row_key), ci = key_index(w.col_keys, s.col_key);
        for (std::size_t v = 0; v < w.values.size(); ++v)
            add(w.cell(ri, ci, v), w.values[v].function, s.values[v]);
    }
}

// The source table's entry of column `name`, when the name is a source column's.
const SyntaxValue* source_entry(const ReportObject& r, const CrosstabBuild& w,
                                std::string_view name) {
    // The text must equal the resolved column's name apart from case. Anything else is treated as
    // an expression, for which the caller makes up a column.
    if (int c = r.column_number(name); c > 0 && iequals(r.column_name(c), name) && w.source_table) {
        int n = 0;
        // A column's number is its place among the table's column entries, counted from 1; other
        // entries in between are not counted.
        for (const auto& it : w.source_table->items)
            if (iequals(it.key, "column") && it.value.is_list() && ++n == c) return &it.value;
    }
    return nullptr;
}

// A generated table's column: the source column's entry renamed (and retyped), else a new one.
SyntaxValue table_column(const SyntaxValue* from, const std::string& name,
                         const std::string& type) {
    // Working from a copy of the source entry carries over its remaining properties. Only
    // properties the entry already has are replaced, and an empty type keeps the source's, so a
    // type must be given when there is no source entry.
    SyntaxValue e;
    e.form = SyntaxValue::Form::list;
    if (from != nullptr) {
        e = *from;
        for (auto& p : e.items) {
            if (iequals(p.key, "name")) p.value = SyntaxValue::bare(name);
            if (iequals(p.key, "dbname")) p.value = SyntaxValue::quoted(name);
            if (iequals(p.key, "type") && !type.empty()) p.value = SyntaxValue::bare(type);
        }
        return e;
    }
    e.items.push_back({"type", SyntaxValue::bare(type)});
    e.items.push_back({"name", SyntaxValue::bare(name)});
    e.items.push_back({"dbname", SyntaxValue::quoted(name)});
    return e;
}

// The table opens with the row columns: a source column keeps its name, an expression gets one.
void add_row_columns(const ReportObject& r, CrosstabBuild& w) {
    w.table.keyword = w.source_table ? w.source_table->keyword : "table";
    for (std::size_t i = 0; i < w.row_exprs.size(); ++i) {
        const SyntaxValue* from = source_entry(r, w, w.row_exprs[i]);
        std::string name = from ? r.column_name(r.column_number(w.row_exprs[i]))
                                : "crosstab_row_" + std::to_string(i + 1);
        // There is at least one row key here, because the build does not start without source
        // rows.
        const Value& sample = w.row_keys.front()[i];
        std::string type = from                                                     ? std::string()
                           : sample.type() == ValueType::string || sample.is_null() ? "char(255)"
                                                                                    : "number";
        w.table.items.push_back({"column", table_column(from, name, type)});
        // Ids count from 1 in table order. This index plus one is right only because the row
        // columns are the table's first entries.
        w.row_ids[lower(name)] = static_cast<int>(i) + 1;
        // `col_types` grows in step with the table's columns, and make_rows reads it by position.
        w.col_types.push_back(from ? r.column_type(r.column_number(name)) : value_type_of(type));
    }
}

// Then each value once for every distinct column key, then the source table's other entries.
void add_value_columns(const ReportObject& r, CrosstabBuild& w) {
    const std::size_t n_values = w.values.size();
    for (std::size_t v = 0; v < n_values; ++v) {
        const SyntaxValue* from = source_entry(r, w, w.values[v].expression);
        std::string name = from ? r.column_name(r.column_number(w.values[v].expression))
                                : "val" + std::to_string(v + 1);
        // An empty type tells table_column to keep the source column's. Thus a sum of a source
        // column has that column's type, a count is a long whatever it counts, and a value
        // computed from an expression is a number.
        std::string type = w.values[v].function == "count" ? "long" : (from ? "" : "number");
        // An average needs a fraction even over whole numbers: the mean of 1 and 2 would not fit a
        // long column. A decimal column keeps its type.
        if (from && w.values[v].function == "avg" &&
            r.column_type(r.column_number(name)) != ValueType::decimal)
            type = "number";
        w.value_names.push_back(name);
        w.value_types.push_back(type);
        w.value_of[lower(name)] = v;
    }
    detail::CrosstabState& state = *w.state;
    state.value_columns.assign(w.copies(), std::vector<int>(n_values, 0));
    for (std::size_t k = 0; k < w.copies(); ++k) {
        // These texts stand for the copy later: emit puts them in place of "@column", and
        // crosstab_function compares them with the group value of a call.
        std::vector<std::string> texts;
        for (const Value& v : w.col_keys[k])
            texts.push_back(expr::default_text(v, r.locale()));
        state.copies.push_back(std::move(texts));
        for (std::size_t v = 0; v < n_values; ++v) {
            const SyntaxValue* from = source_entry(r, w, w.values[v].expression);
            const std::string name = copy_name(w.value_names[v], k);
            w.table.items.push_back({"column", table_column(from, name, w.value_types[v])});
            // The size right after the push is the new column's id, which holds only while the
            // table contains nothing but columns. With one row column and two values, copy 0 gets
            // ids 2 and 3 and copy 1 gets 4 and 5.
            state.value_columns[k][v] = static_cast<int>(w.table.items.size());
            w.col_types.push_back(w.value_types[v].empty()
                                      ? r.column_type(r.column_number(w.value_names[v]))
                                      : value_type_of(w.value_types[v]));
        }
    }
    // These entries must follow the columns, or the ids taken from the table's size would be
    // wrong. Sort and filter are left out; the generated rows are already in key order.
    if (w.source_table != nullptr)
        for (const auto& it : w.source_table->items)
            if (!iequals(it.key, "column") && !iequals(it.key, "sort") &&
                !iequals(it.key, "filter"))
                w.table.items.push_back(it);
}

// The value columns' objects in the detail band mark the block that repeats; the copies stand
// as far apart as the block and the space before it, or up to the first object to its right.
void find_repeated_block(const ReportObject& r, CrosstabBuild& w) {
    for (const Declaration* d : r.objects()) {
        // Only column objects define the block. Computed fields and texts join it afterwards by
        // their position, in generate_objects.
        if (d->kind() != "column" || !iequals(text_of(d->find("band")), "detail")) continue;
        if (!w.value_of.contains(lower(r.column_name(static_cast<int>(number_of(*d, "id"))))))
            continue;
        w.bx1 = std::min(w.bx1, number_of(*d, "x"));
        w.bx2 = std::max(w.bx2, number_of(*d, "x") + number_of(*d, "width"));
    }
    w.block = w.bx1 <= w.bx2;
    if (!w.block) return;
    // `right` becomes the nearest start at or beyond the block's end, and `left_edge` the nearest
    // end at or before its start. Lines are passed over because they have no x and width to
    // measure.
    long right = std::numeric_limits<long>::max(), left_edge = std::numeric_limits<long>::min();
    for (const Declaration* d : r.objects()) {
        if (!iequals(text_of(d->find("band")), "detail") || d->kind() == "line") continue;
        long x = number_of(*d, "x");
        if (x >= w.bx2) right = std::min(right, x);
        if (x + number_of(*d, "width") <= w.bx1)
            left_edge = std::max(left_edge, x + number_of(*d, "width"));
    }
    // Take a block from 500 to 800 and an object ending at 480. With nothing to the right the gap
    // is 20 and the span 320, so copies start at 500, 820 and 1140. With an object starting at 850
    // the span is 350 and the gap plays no part.
    const long gap = left_edge == std::numeric_limits<long>::min() ? 0 : w.bx1 - left_edge;
    w.span = right != std::numeric_limits<long>::max() ? right - w.bx1 : (w.bx2 - w.bx1) + gap;
}

// The generated table's id of column object `d` in copy k; 0 for a column the crosstab drops.
int new_id(const ReportObject& r, const CrosstabBuild& w, const Declaration& d, std::size_t k) {
    // Values are looked up before row columns, so a source column used as both resolves to the
    // value's column. A value's id differs from copy to copy, while a row column has the same id
    // in each.
    const std::string src = lower(r.column_name(static_cast<int>(number_of(d, "id"))));
    if (auto it = w.value_of.find(src); it != w.value_of.end())
        return w.state->value_columns[k][it->second];
    if (auto it = w.row_ids.find(src); it != w.row_ids.end()) return it->second;
    return 0;
}

// Copy k of object `o`, moved dx to the right: its name, column, "@column" texts and the
// value names in its expression those of the copy.
void emit(const ReportObject& r, CrosstabBuild& w, const Declaration& o, std::size_t k, long dx) {
    Declaration d = o;
    const std::string name = copy_name(text_of(o.find("name")), k);
    d.set("name", SyntaxValue::bare(name));
    // Later copies are recorded so that crosstab_hidden can keep them out of sight while the
    // crosstab is dynamic.
    if (k > 0) w.state->generated.insert(lower(name));
    shift(d, dx);
    if (d.kind() == "column") {
        int id = new_id(r, w, o, k);
        if (id == 0) return; // a source column the crosstab does not show
        d.set("id", SyntaxValue::bare(std::to_string(id)));
    }
    if (SyntaxValue* t = d.find("text"); t && t->text.find('@') != std::string::npos) {
        for (std::size_t c = 0; c < w.col_exprs.size() && k < w.copies(); ++c) {
            const std::string at = "@" + lower(w.col_exprs[c]);
            std::string lt = lower(t->text);
            // Names match without regard to case, so the search runs on lowered text. That text is
            // made anew after each replacement because the positions have shifted. With the key
            // text "Q1", "@quarter sales" becomes "Q1 sales".
            for (std::size_t p = lt.find(at); p != std::string::npos; p = lt.find(at)) {
                t->text.replace(p, at.size(), w.state->copies[k][c]);
                lt = lower(t->text);
            }
        }
    }
    // Copy 0 uses the source's names and needs no renaming. In copy 2, "amount * 2" becomes
    // "amount_2 * 2", which is the name add_value_columns gave that copy's column.
    if (k > 0) {
        std::map<std::string, std::string> renames;
        for (std::size_t v = 0; v < w.values.size(); ++v)
            renames[lower(w.value_names[v])] = copy_name(w.value_names[v], k);
        if (SyntaxValue* e = d.find("expression")) e->text = replace_names(e->text, renames);
    }
    w.gen.declarations.push_back(std::move(d));
}

// The source definition with the generated table, the block's objects once per copy and the
// objects right of it moved past the last copy.
void generate_objects(const ReportObject& r, CrosstabBuild& w) {
    const Definition& def = r.definition();
    w.gen.header = def.header;
    w.gen.release = def.release;
    const std::size_t n_copies = w.copies();
    for (const Declaration& o : def.declarations) {
        // The generated table takes the source table's place, so the order of the declarations is
        // kept.
        if (o.kind() == "table") {
            w.gen.declarations.push_back(w.table);
            continue;
        }
        if (!detail::is_object_declaration(o)) {
            w.gen.declarations.push_back(o);
            continue;
        }
        const bool line = o.kind() == "line";
        // A line may be drawn from right to left, so its extent runs from the smaller end to the
        // larger.
        const long x = line ? std::min(number_of(o, "x1"), number_of(o, "x2")) : number_of(o, "x");
        const long right =
            line ? std::max(number_of(o, "x1"), number_of(o, "x2")) : x + number_of(o, "width");
        // Position alone decides, whatever the band, so a heading that stands above the value
        // columns is repeated along with them.
        if (w.block && x >= w.bx1 && right <= w.bx2) {
            for (std::size_t k = 0; k < n_copies; ++k)
                emit(r, w, o, k, static_cast<long>(k) * w.span);
        } else if (w.block && x >= w.bx2) {
            // Four copies at a span of 320 move the object by 960. There is at least one copy,
            // since source rows exist; with none the unsigned subtraction would wrap round.
            emit(r, w, o, 0, static_cast<long>(n_copies - 1) * w.span);
        } else {
            // Objects left of the block or only partly over it stay where they are, as do all
            // objects when there is no block.
            emit(r, w, o, 0, 0);
        }
    }
}

// The rows: one per distinct row key, its values converted to their columns' types.
void make_rows(CrosstabBuild& w) {
    for (std::size_t ri = 0; ri < w.row_keys.size(); ++ri) {
        std::vector<Value> row;
        // This index runs through the row keys and then through copies and values, the order in
        // which the table's columns were added. Changing the order in one place means changing it
        // in the other.
        std::size_t c = 0;
        for (const Value& v : w.row_keys[ri]) {
            // A value that cannot be converted is stored as a null of the column's type, so each
            // row still has one value per column.
            auto cv = convert(v, w.col_types[c]);
            row.push_back(cv ? *cv : Value::null(w.col_types[c]));
            ++c;
        }
        for (std::size_t k = 0; k < w.copies(); ++k)
            for (std::size_t v = 0; v < w.values.size(); ++v, ++c) {
                Value x = result(w.cell(ri, k, v), w.values[v].function);
                auto cv = convert(x, w.col_types[c]);
                row.push_back(cv && !x.is_null() ? *cv : Value::null(w.col_types[c]));
            }
        w.rows.push_back(std::move(row));
    }
}

// The arguments of a crosstab function: the value's number, the column's number and the
// column value that restricts the copies, each optional.
void read_arguments(std::string_view text, detail::CrosstabFunction& f) {
    const std::vector<std::string> args = split_outside(text, ",", base::white_space);
    // An argument that is missing or not a number leaves the field at its default, and a fraction
    // is cut off.
    if (!args.empty())
        if (auto n = parse_number(args[0])) f.value = static_cast<int>(*n);
    if (args.size() > 1)
        if (auto n = parse_number(args[1])) f.column = static_cast<int>(*n);
    if (args.size() > 2) {
        // One pair of matching quotes is removed, so both 'Q1' and Q1 give the same group value.
        std::string g = args[2];
        if (g.size() >= 2 && (g.front() == '"' || g.front() == '\'') && g.back() == g.front())
            g = g.substr(1, g.size() - 2);
        f.group_value = g;
    }
}

// The index of `f` among the functions found so far, added when it is new.
std::size_t function_index(std::vector<detail::CrosstabFunction>& fns,
                           const detail::CrosstabFunction& f) {
    // The index becomes part of a generated name, so entries are only appended here. The same call
    // written in two expressions shares one entry.
    std::size_t idx = fns.size();
    for (std::size_t n = 0; n < fns.size(); ++n)
        if (fns[n].function == f.function && fns[n].decimal == f.decimal &&
            fns[n].value == f.value && fns[n].column == f.column &&
            fns[n].group_value == f.group_value)
            idx = n;
    if (idx == fns.size()) fns.push_back(f);
    return idx;
}

} // namespace

// In static mode the copies answer like ordinary objects. Copy 0 bears the source's name and is
// therefore not among the hidden ones.
bool ReportObject::crosstab_hidden(std::string_view name) const {
    return crosstab_ && !crosstab_static_mode_ && crosstab_->generated.contains(lower(name));
}

// Undoes build_crosstab. The source is moved out before the state that owns it is dropped, and the
// index is rebuilt afterwards because it still describes the generated definition. Changes made to
// the generated definition or rows are lost.
void ReportObject::restore_crosstab_source() {
    if (!crosstab_) return;
    def_ = std::move(crosstab_->source);
    rows_ = std::move(crosstab_->source_rows);
    filtered_ = std::move(crosstab_->source_filtered);
    crosstab_.reset();
    rebuild_index();
    current_row_ = rows_.empty() ? 0 : 1;
    touch(true);
}

// Replaces the report's definition and rows with the generated ones. A second call changes nothing
// while a crosstab is built, and a report without rows stays in its source form.
void ReportObject::build_crosstab() {
    if (crosstab_ || rows_.empty() || processing() != "4") return;
    const Declaration* xt = declaration("crosstab");
    if (xt == nullptr) return;
    CrosstabBuild w;
    if (!read_lists(*xt, w)) return;
    w.source_table = declaration("table");
    // Each step through make_rows needs the source or the results before it: the rows are
    // evaluated and the names resolved against the report as it stands. Nothing may be moved out
    // of it until all have run.
    aggregate(*this, w);
    add_row_columns(*this, w);
    add_value_columns(*this, w);
    find_repeated_block(*this, w);
    generate_objects(*this, w);
    make_rows(w);

    w.state->source = std::move(def_);
    w.state->source_rows = std::move(rows_);
    w.state->source_filtered = std::move(filtered_);
    // A moved-from container has no specified content, so it is emptied explicitly. The generated
    // report starts without filtered rows.
    filtered_.clear();
    crosstab_ = std::move(w.state);
    def_ = std::move(w.gen);
    rows_ = std::move(w.rows);
    rebuild_index();
    current_row_ = rows_.empty() ? 0 : 1;
    touch(true);
}

// crosstabsum(1) and its kin read as generated names that the report evaluates itself.
std::string ReportObject::crosstab_rewrite(std::string_view text) const {
    // "first" and "last" have no crosstab function, so a call such as crosstabfirst(1) passes
    // through unchanged.
    static const char* const kFunctions[] = {"sum", "avg", "count", "max", "min"};
    return rewrite_outside_literals(text, [&](std::size_t i, std::string& out) {
        const char c = text[i];
        if (!ident_char(c) || (i > 0 && ident_char(text[i - 1]))) {
            out += c;
            return i + 1;
        }
        std::size_t j = i;
        while (j < text.size() && ident_char(text[j]))
            ++j;
        std::string word = lower(text.substr(i, j - i));
        std::size_t open = j;
        while (open < text.size() && blank(text[open]))
            ++open;
        detail::CrosstabFunction f;
        bool match = false;
        if (word.starts_with("crosstab") && open < text.size() && text[open] == '(') {
            // Eight characters is the length of "crosstab". From "crosstabsumdec" this leaves
            // "sumdec", and the ending must be removed before the lookup so that "sum" is found
            // with the decimal mark set.
            std::string fn = word.substr(8);
            if (fn.ends_with("dec")) {
                f.decimal = true;
                fn.resize(fn.size() - 3);
            }
            match =
                std::find(std::begin(kFunctions), std::end(kFunctions), fn) != std::end(kFunctions);
            f.function = fn;
        }
        if (!match) {
            out.append(text.substr(i, j - i));
            return j;
        }
        // Past the closing parenthesis of the call.
        const std::size_t k = skip_parenthesized(text, open);
        // A call that is never closed has no readable arguments, so the rest of the text is copied
        // as it is.
        if (k == std::string_view::npos) {
            out.append(text.substr(i));
            return text.size();
        }
        // `k` is just past the closing parenthesis. For "crosstabsum(1)" the opening one is at 11
        // and `k` is 14, so one character from position 12 is read.
        read_arguments(text.substr(open + 1, k - open - 2), f);
        // The list belongs to the built crosstab, so one must exist when this runs. It is reached
        // through a pointer, which lets this const method add to it.
        out += "crosstab_fn_" + std::to_string(function_index(crosstab_->functions, f));
        return k;
    });
}

// Combines one generated row's cells across the copies, using the same accumulator as the build.
// Cells of 10, null and 30 give a sum of 40 and an average of 20, so the average is over cells and
// not over source rows.
Value ReportObject::crosstab_function(int index, long row) const {
    if (!crosstab_ || index < 0 || static_cast<std::size_t>(index) >= crosstab_->functions.size())
        return Value();
    const detail::CrosstabFunction& f = crosstab_->functions[static_cast<std::size_t>(index)];
    const ValueType type = f.decimal ? ValueType::decimal : ValueType::number;
    Accumulator a;
    for (std::size_t k = 0; k < crosstab_->copies.size(); ++k) {
        const auto& ids = crosstab_->value_columns[k];
        if (f.value < 1 || static_cast<std::size_t>(f.value) > ids.size()) return Value::null(type);
        // Without a positive column number, or with a group value that is empty or begins with
        // "@", every copy takes part. Otherwise the value must equal the copy's key text exactly,
        // case included.
        if (f.column > 0 && !f.group_value.empty() && f.group_value.front() != '@') {
            const auto& texts = crosstab_->copies[k];
            if (static_cast<std::size_t>(f.column) > texts.size() ||
                texts[static_cast<std::size_t>(f.column) - 1] != f.group_value)
                continue;
        }
        const Value* v = cell(row, ids[static_cast<std::size_t>(f.value) - 1]);
        add(a, f.function, v ? *v : Value());
    }
    Value r = result(a, f.function);
    // When no copy matches or all cells are null, a count answers 0 and the other functions a null
    // of their type.
    if (r.is_null()) return f.function == "count" ? Value(0.0) : Value::null(type);
    // Numbers take the decimal or number type the call asked for; a text or date found by max or
    // min keeps its own.
    if (r.is_numeric()) return Value(r.num(), type);
    return r;
}

} // namespace fenqar::host
