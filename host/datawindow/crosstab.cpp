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

using detail::skip_parenthesized;
using detail::skip_quoted;
using detail::split_outside;
using detail::text_of;

namespace {

bool blank(char c) {
    return base::white_space.find(c) != std::string_view::npos;
}

std::string trim(std::string_view s) {
    return std::string(base::trim(s, base::white_space));
}

bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
           c == '%' || (static_cast<unsigned char>(c) >= 0x80);
}

// Replaces every identifier equal to a key of `names` (case ignored) outside string literals.
std::string replace_names(std::string_view text, const std::map<std::string, std::string>& names) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t j = skip_quoted(text, i);
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (ident_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < text.size() && ident_char(text[j]))
                ++j;
            const std::string word(text.substr(i, j - i));
            auto it = names.find(lower(word));
            out += it != names.end() ? it->second : word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// "sum(amount for crosstab)": the aggregate and the expression it runs over.
struct ValueSpec {
    std::string function;
    std::string expression;
};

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
    std::string inner = t.substr(open + 1, t.size() - open - 2);
    std::string li = lower(inner);
    std::size_t f = li.rfind("for");
    if (f != std::string::npos && f > 0 && blank(li[f - 1]) && trim(li.substr(f + 3)) == "crosstab")
        inner = inner.substr(0, f);
    v.expression = trim(inner);
    static const char* const kKnown[] = {"sum", "avg", "count", "max", "min", "first", "last"};
    if (std::find(std::begin(kKnown), std::end(kKnown), v.function) == std::end(kKnown))
        v.function = "first";
    return v;
}

int compare_keys(const std::vector<Value>& a, const std::vector<Value>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (int c = expr::compare(a[i], b[i])) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::vector<std::vector<Value>> distinct_sorted(std::vector<std::vector<Value>> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return compare_keys(a, b) < 0; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return compare_keys(a, b) == 0; }),
               keys.end());
    return keys;
}

std::size_t key_index(const std::vector<std::vector<Value>>& keys, const std::vector<Value>& k) {
    auto it = std::lower_bound(keys.begin(), keys.end(), k,
                               [](const auto& a, const auto& b) { return compare_keys(a, b) < 0; });
    return static_cast<std::size_t>(it - keys.begin());
}

struct Accumulator {
    double sum = 0;
    long count = 0; // non-null values
    long rows = 0;  // source rows in the cell
    Value best, first, last;
};

void add(Accumulator& a, const std::string& function, const Value& v) {
    ++a.rows;
    if (v.is_null()) return;
    if (a.count == 0) a.first = v;
    a.last = v;
    ++a.count;
    if (v.is_numeric()) a.sum += v.num();
    if (function == "max" || function == "min") {
        int c = a.best.is_null() ? 0 : expr::compare(v, a.best);
        if (a.best.is_null() || (function == "max" ? c > 0 : c < 0)) a.best = v;
    }
}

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

long number_of(const Declaration& d, const char* key) {
    auto n = parse_number(text_of(d.find(key)));
    return n ? static_cast<long>(*n) : 0;
}

void shift(Declaration& d, long dx) {
    if (dx == 0) return;
    if (d.kind() == "line") {
        d.set("x1", SyntaxValue::quoted(std::to_string(number_of(d, "x1") + dx)));
        d.set("x2", SyntaxValue::quoted(std::to_string(number_of(d, "x2") + dx)));
    } else {
        d.set("x", SyntaxValue::quoted(std::to_string(number_of(d, "x") + dx)));
    }
}

std::string copy_name(const std::string& base, std::size_t k) {
    return k == 0 ? base : base + "_" + std::to_string(k);
}

} // namespace

bool ReportObject::crosstab_hidden(std::string_view name) const {
    return crosstab_ && !crosstab_static_mode_ && crosstab_->generated.contains(lower(name));
}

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

void ReportObject::build_crosstab() {
    if (crosstab_ || rows_.empty() || processing() != "4") return;
    const Declaration* xt = declaration("crosstab");
    if (xt == nullptr) return;
    const std::vector<std::string> col_exprs =
        split_outside(text_of(xt->find("columns")), ",\t", base::white_space);
    const std::vector<std::string> row_exprs =
        split_outside(text_of(xt->find("rows")), ",\t", base::white_space);
    std::vector<ValueSpec> values;
    for (const std::string& v :
         split_outside(text_of(xt->find("values")), ",\t", base::white_space))
        values.push_back(parse_value_spec(v));
    if (col_exprs.empty() || values.empty()) return;

    // Everything the crosstab needs, read from the source rows under the source definition.
    const long n_rows = row_count();
    struct SourceRow {
        std::vector<Value> row_key, col_key, values;
    };
    std::vector<SourceRow> source(static_cast<std::size_t>(n_rows));
    auto eval = [&](const std::string& e, long r) {
        expr::Evaluation ev = evaluate(e, r);
        return ev.ok() ? ev.value : Value();
    };
    std::vector<std::vector<Value>> row_keys, col_keys;
    for (long r = 1; r <= n_rows; ++r) {
        SourceRow& s = source[static_cast<std::size_t>(r) - 1];
        for (const auto& e : row_exprs)
            s.row_key.push_back(eval(e, r));
        for (const auto& e : col_exprs)
            s.col_key.push_back(eval(e, r));
        for (const auto& v : values)
            s.values.push_back(eval(v.expression, r));
        row_keys.push_back(s.row_key);
        col_keys.push_back(s.col_key);
    }
    row_keys = distinct_sorted(std::move(row_keys));
    col_keys = distinct_sorted(std::move(col_keys));
    const std::size_t n_copies = col_keys.size(), n_values = values.size();
    std::vector<Accumulator> cells(row_keys.size() * n_copies * n_values);
    for (const SourceRow& s : source) {
        std::size_t ri = key_index(row_keys, s.row_key), ci = key_index(col_keys, s.col_key);
        for (std::size_t v = 0; v < n_values; ++v)
            add(cells[(ri * n_copies + ci) * n_values + v], values[v].function, s.values[v]);
    }

    // The table: the row columns, then each value once for every distinct column value.
    const Declaration* table = declaration("table");
    auto source_entry = [&](std::string_view name) -> const SyntaxValue* {
        if (int c = column_number(name); c > 0 && iequals(column_name(c), name) && table) {
            int n = 0;
            for (const auto& it : table->items)
                if (iequals(it.key, "column") && it.value.is_list() && ++n == c) return &it.value;
        }
        return nullptr;
    };
    auto entry = [&](const SyntaxValue* from, const std::string& name, const std::string& type) {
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
    };
    Declaration new_table;
    new_table.keyword = table ? table->keyword : "table";
    std::vector<std::string> row_names, value_names;
    std::vector<ValueType> col_types;
    std::map<std::string, int> row_ids; // lower source column name -> new id
    for (std::size_t i = 0; i < row_exprs.size(); ++i) {
        const SyntaxValue* from = source_entry(row_exprs[i]);
        std::string name = from ? column_name(column_number(row_exprs[i]))
                                : "crosstab_row_" + std::to_string(i + 1);
        const Value& sample = row_keys.front()[i];
        std::string type = from                                                     ? std::string()
                           : sample.type() == ValueType::string || sample.is_null() ? "char(255)"
                                                                                    : "number";
        new_table.items.push_back({"column", entry(from, name, type)});
        row_names.push_back(name);
        row_ids[lower(name)] = static_cast<int>(i) + 1;
        col_types.push_back(from ? column_type(column_number(name)) : value_type_of(type));
    }
    std::vector<std::string> value_types;
    for (std::size_t v = 0; v < n_values; ++v) {
        const SyntaxValue* from = source_entry(values[v].expression);
        std::string name =
            from ? column_name(column_number(values[v].expression)) : "val" + std::to_string(v + 1);
        std::string type = values[v].function == "count" ? "long" : (from ? "" : "number");
        if (from && values[v].function == "avg" &&
            column_type(column_number(name)) != ValueType::decimal)
            type = "number";
        value_names.push_back(name);
        value_types.push_back(type);
    }
    auto state = std::make_unique<detail::CrosstabState>();
    state->value_columns.assign(n_copies, std::vector<int>(n_values, 0));
    for (std::size_t k = 0; k < n_copies; ++k) {
        std::vector<std::string> texts;
        for (const Value& v : col_keys[k])
            texts.push_back(expr::default_text(v, locale()));
        state->copies.push_back(std::move(texts));
        for (std::size_t v = 0; v < n_values; ++v) {
            const SyntaxValue* from = source_entry(values[v].expression);
            const std::string name = copy_name(value_names[v], k);
            new_table.items.push_back({"column", entry(from, name, value_types[v])});
            state->value_columns[k][v] = static_cast<int>(new_table.items.size());
            col_types.push_back(value_types[v].empty() ? column_type(column_number(value_names[v]))
                                                       : value_type_of(value_types[v]));
        }
    }
    if (table != nullptr)
        for (const auto& it : table->items)
            if (!iequals(it.key, "column") && !iequals(it.key, "sort") &&
                !iequals(it.key, "filter"))
                new_table.items.push_back(it);

    // The value columns' objects in the detail band mark the block that repeats.
    std::map<std::string, std::size_t> value_of; // lower source name -> value index
    for (std::size_t v = 0; v < n_values; ++v)
        value_of[lower(value_names[v])] = v;
    long bx1 = std::numeric_limits<long>::max(), bx2 = std::numeric_limits<long>::min();
    for (const Declaration* d : objects()) {
        if (d->kind() != "column" || !iequals(text_of(d->find("band")), "detail")) continue;
        if (!value_of.contains(lower(column_name(static_cast<int>(number_of(*d, "id")))))) continue;
        bx1 = std::min(bx1, number_of(*d, "x"));
        bx2 = std::max(bx2, number_of(*d, "x") + number_of(*d, "width"));
    }
    const bool block = bx1 <= bx2;
    long span = 0;
    if (block) {
        long right = std::numeric_limits<long>::max(), left_edge = std::numeric_limits<long>::min();
        for (const Declaration* d : objects()) {
            if (!iequals(text_of(d->find("band")), "detail") || d->kind() == "line") continue;
            long x = number_of(*d, "x");
            if (x >= bx2) right = std::min(right, x);
            if (x + number_of(*d, "width") <= bx1)
                left_edge = std::max(left_edge, x + number_of(*d, "width"));
        }
        const long gap = left_edge == std::numeric_limits<long>::min() ? 0 : bx1 - left_edge;
        span = right != std::numeric_limits<long>::max() ? right - bx1 : (bx2 - bx1) + gap;
    }

    Definition gen;
    gen.header = def_.header;
    gen.release = def_.release;
    auto new_id = [&](const Declaration& d, std::size_t k) -> int {
        const std::string src = lower(column_name(static_cast<int>(number_of(d, "id"))));
        if (auto it = value_of.find(src); it != value_of.end())
            return state->value_columns[k][it->second];
        if (auto it = row_ids.find(src); it != row_ids.end()) return it->second;
        return 0;
    };
    auto emit = [&](const Declaration& o, std::size_t k, long dx) {
        Declaration d = o;
        const std::string name = copy_name(text_of(o.find("name")), k);
        d.set("name", SyntaxValue::bare(name));
        if (k > 0) state->generated.insert(lower(name));
        shift(d, dx);
        if (d.kind() == "column") {
            int id = new_id(o, k);
            if (id == 0) return; // a source column the crosstab does not show
            d.set("id", SyntaxValue::bare(std::to_string(id)));
        }
        if (SyntaxValue* t = d.find("text"); t && t->text.find('@') != std::string::npos) {
            for (std::size_t c = 0; c < col_exprs.size() && k < n_copies; ++c) {
                const std::string at = "@" + lower(col_exprs[c]);
                std::string lt = lower(t->text);
                for (std::size_t p = lt.find(at); p != std::string::npos; p = lt.find(at)) {
                    t->text.replace(p, at.size(), state->copies[k][c]);
                    lt = lower(t->text);
                }
            }
        }
        if (k > 0) {
            std::map<std::string, std::string> renames;
            for (std::size_t v = 0; v < n_values; ++v)
                renames[lower(value_names[v])] = copy_name(value_names[v], k);
            if (SyntaxValue* e = d.find("expression")) e->text = replace_names(e->text, renames);
        }
        gen.declarations.push_back(std::move(d));
    };
    for (const Declaration& o : def_.declarations) {
        if (o.kind() == "table") {
            gen.declarations.push_back(new_table);
            continue;
        }
        if (!detail::is_object_declaration(o)) {
            gen.declarations.push_back(o);
            continue;
        }
        const bool line = o.kind() == "line";
        const long x = line ? std::min(number_of(o, "x1"), number_of(o, "x2")) : number_of(o, "x");
        const long r =
            line ? std::max(number_of(o, "x1"), number_of(o, "x2")) : x + number_of(o, "width");
        if (block && x >= bx1 && r <= bx2) {
            for (std::size_t k = 0; k < n_copies; ++k)
                emit(o, k, static_cast<long>(k) * span);
        } else if (block && x >= bx2) {
            emit(o, 0, static_cast<long>(n_copies - 1) * span);
        } else {
            emit(o, 0, 0);
        }
    }

    // The rows: one per distinct row key.
    std::vector<std::vector<Value>> new_rows;
    for (std::size_t ri = 0; ri < row_keys.size(); ++ri) {
        std::vector<Value> row;
        std::size_t c = 0;
        for (const Value& v : row_keys[ri]) {
            auto cv = convert(v, col_types[c]);
            row.push_back(cv ? *cv : Value::null(col_types[c]));
            ++c;
        }
        for (std::size_t k = 0; k < n_copies; ++k)
            for (std::size_t v = 0; v < n_values; ++v, ++c) {
                Value x = result(cells[(ri * n_copies + k) * n_values + v], values[v].function);
                auto cv = convert(x, col_types[c]);
                row.push_back(cv && !x.is_null() ? *cv : Value::null(col_types[c]));
            }
        new_rows.push_back(std::move(row));
    }

    state->source = std::move(def_);
    state->source_rows = std::move(rows_);
    state->source_filtered = std::move(filtered_);
    filtered_.clear();
    crosstab_ = std::move(state);
    def_ = std::move(gen);
    rows_ = std::move(new_rows);
    rebuild_index();
    current_row_ = rows_.empty() ? 0 : 1;
    touch(true);
}

// crosstabsum(1) and its kin read as generated names that the report evaluates itself.
std::string ReportObject::crosstab_rewrite(std::string_view text) const {
    static const char* const kFunctions[] = {"sum", "avg", "count", "max", "min"};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t j = skip_quoted(text, i);
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (!ident_char(c) || (i > 0 && ident_char(text[i - 1]))) {
            out += c;
            ++i;
            continue;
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
            i = j;
            continue;
        }
        // Past the closing parenthesis of the call.
        const std::size_t k = skip_parenthesized(text, open);
        if (k == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::vector<std::string> args =
            split_outside(text.substr(open + 1, k - open - 2), ",", base::white_space);
        if (!args.empty())
            if (auto n = parse_number(args[0])) f.value = static_cast<int>(*n);
        if (args.size() > 1)
            if (auto n = parse_number(args[1])) f.column = static_cast<int>(*n);
        if (args.size() > 2) {
            std::string g = args[2];
            if (g.size() >= 2 && (g.front() == '"' || g.front() == '\'') && g.back() == g.front())
                g = g.substr(1, g.size() - 2);
            f.group_value = g;
        }
        auto& fns = crosstab_->functions;
        std::size_t idx = fns.size();
        for (std::size_t n = 0; n < fns.size(); ++n)
            if (fns[n].function == f.function && fns[n].decimal == f.decimal &&
                fns[n].value == f.value && fns[n].column == f.column &&
                fns[n].group_value == f.group_value)
                idx = n;
        if (idx == fns.size()) fns.push_back(f);
        out += "crosstab_fn_" + std::to_string(idx);
        i = k;
    }
    return out;
}

Value ReportObject::crosstab_function(int index, long row) const {
    if (!crosstab_ || index < 0 || static_cast<std::size_t>(index) >= crosstab_->functions.size())
        return Value();
    const detail::CrosstabFunction& f = crosstab_->functions[static_cast<std::size_t>(index)];
    const ValueType type = f.decimal ? ValueType::decimal : ValueType::number;
    Accumulator a;
    for (std::size_t k = 0; k < crosstab_->copies.size(); ++k) {
        const auto& ids = crosstab_->value_columns[k];
        if (f.value < 1 || static_cast<std::size_t>(f.value) > ids.size()) return Value::null(type);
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
    if (r.is_null()) return f.function == "count" ? Value(0.0) : Value::null(type);
    if (r.is_numeric()) return Value(r.num(), type);
    return r;
}

} // namespace fenqar::host
