// Retrieval through a transaction object, drop-down DataWindow children and the instances of
// nested reports.
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_context.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/sql/column_value.h"
#include "host/ui/runtime.h"

#include <algorithm>

namespace fenqar::host {

using detail::edit_style;
using detail::text_of;

// Fills a report with rows, by running its statement or by copying the rows of an equal retrieval,
// then filters, sorts and groups them and goes on to its children. children_ owns those: drop-down
// children are built together at first need, nested reports one by one, kept under their name and
// argument values. Both are reports themselves and come back through the same retrieval, so a
// per-thread depth count ends the recursion. A transaction has to be set first, except for a
// composite report, which has no statement.
sql::Transaction& SQLCA() {
    static sql::Transaction sqlca;
    return sqlca;
}

namespace {

// A report that nests itself, directly or through others, would never end: instances are
// built to this depth only.
constexpr int max_nesting = 16;
// Retrieval raises the count twice for each level, in retrieve_children and in nested_instance, so
// from zero the limit of 16 is met after eight levels of nested reports.
thread_local int nesting = 0;

struct NestingGuard {
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Bands whose report objects have an instance for every row.
bool per_row_band(std::string_view band) {
    std::string b = lower(band);
    // An object without a band counts as detail. The dot matters: "header.1" belongs to a group
    // and repeats, plain "header" does not.
    return b.empty() || b == "detail" || b.starts_with("header.") || b.starts_with("trailer.");
}

} // namespace

std::string ReportObject::processing() const {
    const Declaration* dw = declaration("datawindow");
    const SyntaxValue* p = dw ? dw->find("processing") : nullptr;
    return p ? p->text : "0";
}

// The report keeps the bare pointer without owning it, so the transaction must outlive its use
// here. Null leaves the earlier one in place.
int ReportObject::set_trans_object(sql::Transaction* transaction) {
    if (transaction == nullptr) return -1;
    trans_ = transaction;
    return 1;
}

// The dberror event runs first and can answer 1 to keep the message box away. The statement failed
// as a whole, so the event gets row 0 of the primary buffer.
void ReportObject::db_error(long dbcode, const std::string& text, const std::string& syntax) {
    ui::EventArgs args{ui::EventArg::value(dbcode), ui::EventArg::value(text),
                       ui::EventArg::value(syntax), ui::EventArg::value(DwBuffer::primary),
                       ui::EventArg::value(0L)};
    auto answer = run_event("dberror", args);
    if (answer && *answer == 1) return;
    ui::MessageBox("DataWindow Error", "Select Error: " + text, ui::Icon::StopSign);
}

long ReportObject::retrieve_with(std::vector<sql::Argument> arguments) {
    return retrieve_rows(std::move(arguments), nullptr);
}

long ReportObject::retrieve_from(const ReportObject& source, std::vector<sql::Argument> arguments) {
    return retrieve_rows(std::move(arguments), &source);
}

// Decides whether the rows of source can stand for a retrieval of this report; arguments_ must be
// filled in before the call. A failed source has retrieved_version_ 0 and a changed one has a
// version_ that moved on, so both are refused. A retrieverow handler rules out copying because it
// has to run for each row fetched.
bool ReportObject::same_retrieval(const ReportObject& source) const {
    if (&source == this || !source.retrieved_ || source.retrieved_version_ == 0 ||
        source.version_ != source.retrieved_version_ || source.trans_ != trans_ ||
        trans_ == nullptr || crosstab_built() || source.crosstab_built() ||
        !iequals(source.data_object_, data_object_) || data_object_.empty() ||
        has_event("retrieverow"))
        return false;
    if (source.columns_.size() != columns_.size() || source.arguments_.size() != arguments_.size())
        return false;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (!iequals(source.columns_[c].name, columns_[c].name) ||
            source.columns_[c].type_text != columns_[c].type_text)
            return false;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const Value &a = source.arguments_[i], &b = arguments_[i];
        if (a.type() != b.type() || a.is_null() != b.is_null()) return false;
        if (!a.is_null() && expr::compare(a, b) != 0) return false;
    }
    // The current clauses are compared, since set_filter and set_sort can change them after
    // loading. Copied rows arrive already filtered and sorted, so all three texts must agree.
    const Declaration* mine = declaration("table");
    const Declaration* theirs = source.declaration("table");
    return mine && theirs && text_of(mine->find("retrieve")) == text_of(theirs->find("retrieve")) &&
           text_of(mine->find("filter")) == text_of(theirs->find("filter")) &&
           text_of(mine->find("sort")) == text_of(theirs->find("sort")) &&
           processing() == source.processing();
}

// Returns the row count, or -1 on failure. A retrievestart answer of 1 leaves the rows alone and
// ends here, 2 adds new rows to those already held, and other answers start from empty buffers.
long ReportObject::retrieve_rows(std::vector<sql::Argument> arguments, const ReportObject* source) {
    if (!has_definition_ || arguments.size() > sql::max_retrieve_arguments) return -1;
    ui::EventArgs none;
    const long start = run_event("retrievestart", none).value_or(0);
    if (start == 1) return row_count();
    // A crosstab retrieves its source rows.
    restore_crosstab_source();
    if (start != 2) {
        rows_.clear();
        filtered_.clear();
        current_row_ = 0;
    }
    // Nested instances belong to the old rows and are destroyed, which ends pointers to them from
    // get_child. Drop-down children stay.
    if (auto* c = children_.get()) c->nested.clear();
    arguments_.clear();
    for (std::size_t i = 0; i < argument_defs_.size(); ++i) {
        Value v = i < arguments.size() && !arguments[i].is_list() ? arguments[i].values().front()
                                                                  : Value();
        auto typed = sql::argument_value(v, argument_defs_[i].type);
        arguments_.push_back(typed ? *typed : v);
    }
    touch();
    // arguments_ records a default Value in place of a list, so same_retrieval could not tell two
    // lists apart. The statement runs instead, with the full arguments.
    for (const sql::Argument& a : arguments)
        if (a.is_list()) source = nullptr;
    const bool taken = source && start != 2 && same_retrieval(*source);

    bool failed = false;
    if (taken) {
        // The same statement with the same values: its rows, filtered and sorted as here.
        rows_ = source->rows_;
        filtered_ = source->filtered_;
        touch();
        // The transaction is set as if the statement had run. Filtered rows count as fetched, so 3
        // in view and 2 filtered give SQLNRows 5.
        trans_->SQLCode = rows_.empty() && filtered_.empty() ? sql::sql_not_found : sql::sql_ok;
        trans_->SQLDBCode = 0;
        trans_->SQLNRows = static_cast<long>(rows_.size() + filtered_.size());
        trans_->SQLErrText.clear();
    } else if (processing() == "5") {
        // A composite report has no statement of its own: one row carries its reports.
        if (rows_.empty()) insert_row(0);
    } else if (trans_ == nullptr) {
        failed = true;
        db_error(sql::dbcode_interface, "Transaction not connected", "");
    } else {
        const Declaration* table = declaration("table");
        sql::Statement statement = sql::Statement::from_retrieve(
            table ? text_of(table->find("retrieve")) : "", argument_defs_);
        sql::ResultSet result;
        // Report column -> result column, found once the result's columns are known, and
        // each column's type read once.
        std::vector<int> map;
        std::vector<sql::ColumnConversion> types;
        const bool row_event = has_event("retrieverow");
        auto on_row = [&](long, const std::vector<sql::DbValue>& cells) -> int {
            if (map.empty()) {
                for (int c = 1; c <= column_count(); ++c) {
                    int i = -1;
                    // A dbname match comes first. Without one the position counts, so the third
                    // report column takes result index 2 if the result is that wide; otherwise -1
                    // stays and the column reads as null.
                    if (const SyntaxValue* db = table_column_property(c, "dbname"))
                        i = result.column_index(db->text);
                    if (i < 0 && c - 1 < static_cast<int>(result.columns.size())) i = c - 1;
                    map.push_back(i);
                    types.push_back(sql::column_conversion(columns_[c - 1].type_text));
                }
            }
            std::vector<Value> row;
            row.reserve(columns_.size());
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                const int i = map[c];
                std::optional<Value> v;
                if (i >= 0 && static_cast<std::size_t>(i) < cells.size())
                    v = sql::column_value(cells[static_cast<std::size_t>(i)], types[c]);
                // A cell that does not denote a value of its column's type reads as null.
                row.push_back(v ? std::move(*v) : Value::null(columns_[c].type));
            }
            rows_.push_back(std::move(row));
            // The row is stored before the event, so a handler finds it as the last row and
            // receives its number.
            touch();
            if (!row_event) return 0;
            ui::EventArgs a{ui::EventArg::value(row_count())};
            return run_event("retrieverow", a).value_or(0) == 1 ? 1 : 0;
        };
        // Rows delivered before a failure stay in rows_ and still pass through the steps below,
        // retrieveend included, although the result is -1.
        if (trans_->Retrieve(statement, arguments, result, on_row) < 0) {
            failed = true;
            db_error(trans_->SQLDBCode, trans_->SQLErrText, result.sqlsyntax);
        }
    }
    retrieved_ = true;

    const Declaration* table = declaration("table");
    // The filter goes first because it puts filtered rows back at the end of rows_, which would
    // undo a sort.
    if (!taken && table && !text_of(table->find("filter")).empty()) filter();
    if (!taken && table && !text_of(table->find("sort")).empty()) sort();
    build_crosstab();
    group_calc();
    current_row_ = rows_.empty() ? 0 : 1;
    // Taken after the row changes above, so that later ones can be told by a differing version_; 0
    // bars copying after a failure.
    retrieved_version_ = failed ? 0 : version_;
    if (!failed && trans_ != nullptr) {
        // The transaction keeps telling how the report's own statement went.
        const long code = trans_->SQLCode, dbcode = trans_->SQLDBCode, n = trans_->SQLNRows;
        const std::string text = trans_->SQLErrText;
        // Children run on the same transaction and overwrite its status fields, hence the copies.
        retrieve_children();
        trans_->SQLCode = code;
        trans_->SQLDBCode = dbcode;
        trans_->SQLNRows = n;
        trans_->SQLErrText = text;
    }
    ui::EventArgs end{ui::EventArg::value(row_count())};
    run_event("retrieveend", end);
    return failed ? -1 : row_count();
}

// ---------------------------------------------------------------------------------------
// Drop-down DataWindow children

void ReportObject::clear_children() {
    children_.reset();
}

void ReportObject::ensure_dddw_children() const {
    if (!children_) children_ = std::make_unique<detail::ReportChildren>();
    auto& c = *children_;
    // At the depth limit dddw_built stays false, so a later call from a shallower level can still
    // build the children. Once set, it also prevents a second try for data objects that failed to
    // load.
    if (c.dddw_built || nesting >= max_nesting) return;
    c.dddw_built = true;
    NestingGuard guard;
    for (int i : object_decls_) {
        const Declaration* d = &def_->declarations[static_cast<std::size_t>(i)];
        if (!d->is("column") || edit_style(*d) != "dddw") continue;
        const std::string name = text_of(d->find("dddw.name"));
        if (name.empty()) continue;
        auto child = std::make_unique<DataWindowChild>();
        if (static_cast<ReportObject&>(*child).load_data_object(name) != 1) continue;
        c.dddw.emplace(lower(text_of(d->find("name"))), std::move(child));
    }
}

DataWindowChild* ReportObject::dddw_child(std::string_view name) const {
    ensure_dddw_children();
    auto& m = children_->dddw;
    if (auto it = m.find(lower(name)); it != m.end()) return it->second.get();
    // A table column shown by a column object of another name.
    if (const Declaration* d = column_object(column_number(name)))
        if (auto it = m.find(lower(text_of(d->find("name")))); it != m.end())
            return it->second.get();
    return nullptr;
}

// Finds the text that the drop-down shows for a stored value; nullopt covers a missing child, a
// null value, an unknown column and no match.
std::optional<std::string> ReportObject::dddw_display(const Declaration& column,
                                                      const Value& value) const {
    const DataWindowChild* child = dddw_child(text_of(column.find("name")));
    if (child == nullptr || value.is_null()) return std::nullopt;
    const std::string data = text_of(column.find("dddw.datacolumn"));
    const std::string display = text_of(column.find("dddw.displaycolumn"));
    const int data_col = child->column_number(data);
    if (data_col == 0 || child->column_number(display) == 0) return std::nullopt;
    // The value takes the data column's type before comparison; one that will not convert matches
    // nothing.
    auto wanted = convert(value, child->column_type(data_col));
    if (!wanted) return std::nullopt;
    // The first match wins when the data column has duplicates, and a null display value there
    // gives an empty string.
    for (long r = 1; r <= child->row_count(); ++r) {
        const Value v = child->data(r, data_col);
        if (!v.is_null() && expr::compare(v, *wanted) == 0)
            return child->get_item_string(r, display).value_or("");
    }
    return std::nullopt;
}

void ReportObject::retrieve_children() {
    if (trans_ == nullptr || nesting >= max_nesting) return;
    NestingGuard guard;
    ensure_dddw_children();
    std::vector<const Declaration*> reports;
    for (int i : object_decls_)
        if (const Declaration& d = def_->declarations[static_cast<std::size_t>(i)]; d.is("report"))
            reports.push_back(&d);
    if (children_->dddw.empty() && reports.empty()) return;
    // One read of the database for all the children, not a lock of its file for each.
    sql::ReadHold hold(*trans_);
    for (auto& [name, child] : children_->dddw) {
        // A child that already has rows keeps them, so retrieving the parent again does not
        // refresh it.
        if (child->row_count() > 0) continue;
        child->set_trans_object(trans_);
        child->retrieve_with({});
    }
    // Every instance of the nested reports, for the rows they belong to.
    for (const Declaration* d : reports) {
        if (per_row_band(text_of(d->find("band")))) {
            // Rows whose arguments are equal share an instance: arguments 7, 7 and 9 on three rows
            // build two.
            for (long r = 1; r <= row_count(); ++r)
                nested_instance(*d, r);
        } else {
            // One instance serves the whole report here, with its arguments evaluated on the last
            // row, or on row 0 when there are no rows.
            nested_instance(*d, row_count());
        }
    }
}

// child is null on every failure. A drop-down child wins over a nested report, and nested ones are
// offered only by a composite report. A pointer to a nested one holds until the next retrieval
// clears it.
int ReportObject::get_child(std::string_view name, DataWindowChild*& child) {
    child = nullptr;
    if (!has_definition_) return -1;
    if (DataWindowChild* c = dddw_child(name)) {
        child = c;
        return 1;
    }
    const Declaration* d = find_object(name);
    if (d == nullptr || d->kind() != "report" || processing() != "5") return -1;
    DataWindowChild* c = nested_instance(*d, row_count() > 0 ? 1 : 0);
    if (c == nullptr) return -1;
    child = c;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Nested reports

std::vector<std::string> ReportObject::nest_arguments(const Declaration& report) const {
    std::vector<std::string> out;
    const SyntaxValue* v = report.find("nest_arguments");
    if (v == nullptr) return out;
    if (!v->is_list()) {
        if (!v->text.empty()) out.push_back(v->text);
        return out;
    }
    // (("expr"),("'lit'")): one list per argument holding its expression.
    for (const SyntaxItem& it : v->items) {
        if (it.value.is_list()) {
            if (!it.value.items.empty()) out.push_back(text_of(&it.value.items.front().value));
        } else {
            out.push_back(it.value.text);
        }
    }
    return out;
}

// Fills values with the evaluated arguments and returns the key of the instance. Outside the
// per-row bands the key stays empty, which gives one instance whatever the arguments.
std::string ReportObject::nested_key(const Declaration& report, long row,
                                     std::vector<Value>& values) const {
    const bool per_row = per_row_band(text_of(report.find("band")));
    // With 5 rows, row 0 becomes 1 and row 9 becomes 5; without rows it is 0.
    if (!per_row) row = std::clamp(row, row_count() > 0 ? 1L : 0L, row_count());
    std::string key;
    for (const std::string& e : nest_arguments(report)) {
        expr::Evaluation ev = evaluate(e, row);
        // A failed expression still takes its place, or the later arguments would move up one.
        Value v = ev.ok() ? ev.value : Value();
        // Type and separator keep keys apart: text 1 differs from number 1, and "ab","c" from
        // "a","bc".
        if (per_row) key += std::to_string(static_cast<int>(v.type())) + ":" + to_text(v) + "\x1f";
        values.push_back(std::move(v));
    }
    return key;
}

// Looks up without building, so null can also mean that the instance has not been needed yet.
const DataWindowChild* ReportObject::built_nested_instance(std::string_view name, long row) const {
    const Declaration* d = find_object(name);
    if (!has_definition_ || !children_ || d == nullptr || !d->is("report") || row < 1 ||
        row > row_count())
        return nullptr;
    auto by_name = children_->nested.find(lower(text_of(d->find("name"))));
    if (by_name == children_->nested.end()) return nullptr;
    std::vector<Value> values;
    auto it = by_name->second.find(nested_key(*d, row, values));
    return it == by_name->second.end() ? nullptr : it->second.get();
}

DataWindowChild* ReportObject::nested_instance(const Declaration& report, long row) {
    if (!children_) children_ = std::make_unique<detail::ReportChildren>();
    const std::string name = lower(text_of(report.find("name")));
    std::vector<Value> values;
    const std::string key = nested_key(report, row, values);
    auto& instances = children_->nested[name];
    if (auto it = instances.find(key); it != instances.end()) return it->second.get();
    // Tested after the lookup, so an instance already built is still found at the limit.
    if (nesting >= max_nesting) return nullptr;
    NestingGuard guard;
    auto child = std::make_unique<DataWindowChild>();
    auto& c = static_cast<ReportObject&>(*child);
    const std::string dataobject = text_of(report.find("dataobject"));
    // An earlier instance of the same definition lends its index.
    const ReportObject* like = instances.empty() ? nullptr : instances.begin()->second.get();
    // Instances of one data object are given the same definitions slot, whatever the case of its
    // name. A failed load is not stored, so the next call tries again.
    if (c.load_data_object(dataobject, &children_->definitions[lower(dataobject)], like) != 1)
        return nullptr;
    c.no_user_prompt_ = true;
    // An instance reads from the database once its parent has.
    if (retrieved_ && trans_ != nullptr) {
        c.set_trans_object(trans_);
        std::vector<sql::Argument> args(values.begin(), values.end());
        // Too many arguments would make retrieve_rows refuse outright, so the surplus is cut.
        if (args.size() > sql::max_retrieve_arguments) args.resize(sql::max_retrieve_arguments);
        c.retrieve_with(std::move(args));
    }
    DataWindowChild* out = child.get();
    // The instance is stored even if its retrieval failed, and later lookups return it without
    // retrieving again. out was taken before the move, which empties child.
    instances.emplace(key, std::move(child));
    return out;
}

DwObject ReportObject::nested_object(std::string_view name, long row) {
    const Declaration* d = find_object(name);
    if (!has_definition_ || d == nullptr || d->kind() != "report" || row < 1 || row > row_count())
        return DwObject();
    return DwObject(nested_instance(*d, row));
}

std::string DwObject::syntax() const {
    const DataWindowChild* r = report();
    return r ? r->describe("DataWindow.Syntax") : "";
}

std::string DwObject::syntax_data() const {
    const DataWindowChild* r = report();
    return r ? r->describe("DataWindow.Syntax.Data") : "";
}

long DwObject::row_count() const {
    const DataWindowChild* r = report();
    return r ? r->row_count() : 0;
}

std::string DwObject::describe(std::string_view requests) const {
    const DataWindowChild* r = report();
    return r ? r->describe(requests) : "!";
}

// An empty DwObject yields another empty one, so calls can be chained through several levels
// without a test between them.
DwObject DwObject::nested_object(std::string_view name, long row) const {
    DataWindowChild* r = report();
    return r ? r->nested_object(name, row) : DwObject();
}

} // namespace fenqar::host
