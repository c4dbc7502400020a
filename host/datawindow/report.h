// The report objects of the host runtime. The DataWindow control, the DataStore and the
// DataWindowChild share one engine, ReportObject: a definition (its source syntax tree),
// properties through Describe and Modify, and a typed data buffer.
#pragma once

#include "host/datawindow/expr/expression.h"
#include "host/datawindow/powerobject.h"
#include "host/datawindow/sql/transaction.h"
#include "host/datawindow/syntax.h"
#include "host/datawindow/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fenqar::host {

class DataWindowChild;
class DwObject;

namespace detail {
class ReportContext;
struct ReportChildren;
struct CrosstabState;
} // namespace detail

// The host application's default transaction object (SQLCA), one for the whole process.
sql::Transaction& SQLCA();

// The buffers of a report, as the dberror event names the one a failing row belongs to.
enum class DwBuffer : int { primary = 0, filter = 1, deleted = 2 };

// A definition as read from the library once for the instances of a nested report.
struct LibraryDefinition {
    SharedDefinition definition;
    std::string folder; // of its file
};

class ReportObject : public PowerObject {
public:
    ~ReportObject() override;

    // --- Definition ---------------------------------------------------------------------
    // Replaces definition and rows by `syntax` (and the rows of its data sections). Answers 1,
    // or -1 with the fault and its position in `error`, leaving the report as it was.
    int create(std::string_view syntax, std::string* error = nullptr);
    bool has_definition() const { return has_definition_; }
    const Definition& definition() const { return *def_; }

    // --- Properties ---------------------------------------------------------------------
    // One or more requests separated by blanks; answers separated by "\n". "!" answers an
    // object or property that does not exist, "?" one that exists without a value.
    std::string describe(std::string_view requests) const;
    // `object.property=value` and `DataWindow.property=value` assignments separated by
    // blanks, `create kind(...)` and `destroy name`; "" on success, else the error text
    // (assignments before the faulty one stay made).
    std::string modify(std::string_view requests);

    // --- Data ---------------------------------------------------------------------------
    long row_count() const { return static_cast<long>(rows_.size()); }
    // The current row: 0 without rows.
    long get_row() const;
    int set_row(long row);
    // Inserts an empty row before `row`, or appends one for 0; answers its number or -1.
    long insert_row(long row);
    // Deletes `row` (the current row for 0); 1 or -1.
    int delete_row(long row);
    int reset();
    // Tab-separated values in the table's column order, rows ended by CR LF or LF; a field
    // in double quotes may hold tabs and line ends ("" stands for one quote). Empty fields are
    // null. Answers the rows imported, -1 when the text holds no row, -4 when a value does
    // not convert to its column's type (then nothing is imported).
    long import_string(std::string_view text);
    // The rows as import_string reads them (DataWindow.Data).
    std::string data_text() const;

    // Typed item access by column name or number (1-based); absent for a null item and for
    // an item that does not exist. Values convert between types as the runtime converts
    // them. A computed field is read by name: its expression evaluated at the row.
    std::optional<std::string> get_item_string(long row, std::string_view column) const;
    std::optional<std::string> get_item_string(long row, int column) const;
    std::optional<double> get_item_number(long row, std::string_view column) const;
    std::optional<double> get_item_number(long row, int column) const;
    std::optional<double> get_item_decimal(long row, std::string_view column) const;
    std::optional<double> get_item_decimal(long row, int column) const;
    std::optional<Date> get_item_date(long row, std::string_view column) const;
    std::optional<Date> get_item_date(long row, int column) const;
    std::optional<Time> get_item_time(long row, std::string_view column) const;
    std::optional<Time> get_item_time(long row, int column) const;
    std::optional<DateTime> get_item_datetime(long row, std::string_view column) const;
    std::optional<DateTime> get_item_datetime(long row, int column) const;
    // The dynamically typed item (Object.Data[row, column]); an untyped null when absent.
    Value get_item(long row, std::string_view column) const;
    Value data(long row, int column) const;
    // Stores `value` converted to the column's type; 1, or -1 when the row or column does
    // not exist or the value does not convert.
    int set_item(long row, std::string_view column, const Value& value);
    int set_item(long row, int column, const Value& value);

    // The text an item shows: its value formatted with the object's display format (an
    // edit-mask column with its mask), the default text where the format is general; "" for
    // a null item or one that does not exist.
    std::string get_item_text(long row, std::string_view column) const;
    // LookUpDisplay: the display value of a code-table column (edit, edit mask, drop-down
    // list, radio buttons, check box) for the stored value; the stored value's text where the
    // table has no entry for it; nullopt for a null item or an unknown column.
    std::optional<std::string> lookup_display(long row, std::string_view column) const;
    // RowHeight(): the detail band's height at `row` in report units; auto-sized objects and
    // bands grow to their measured text. Row 0 answers the band's defined height.
    long row_height(long row) const;

    // --- Retrieval ----------------------------------------------------------------------
    // The transaction the report retrieves through (not owned); 1, or -1 for none.
    int set_trans_object(sql::Transaction* transaction);
    sql::Transaction* trans_object() const { return trans_; }
    // Retrieve(arg1 ... argN): at most 20 values, converted to the types of the definition's
    // arguments=(...). Answers the rows in the primary buffer afterwards, or -1 (the statement
    // failed: SQLCode and SQLErrText of the transaction tell why, and the dberror event ran).
    // Events of the report, each optional: retrievestart (1 skips the retrieval and keeps the
    // rows, 2 keeps them and appends), retrieverow(row) (1 stops), retrieveend(rows),
    // dberror(sqldbcode, sqlerrtext, sqlsyntax, buffer, row) (1: no message box). Afterwards
    // the definition's filter and sort apply, a crosstab is built, groups are calculated, and
    // the drop-down and nested reports are retrieved through the same transaction.
    long retrieve_with(std::vector<sql::Argument> arguments);
    // As retrieve_with, but the rows of `source` are taken instead of reading the database
    // again when it was last retrieved, through this report's transaction, from a definition
    // of the same name, table and arguments, with the same argument values, and is unchanged
    // since (neither is a crosstab, and this report has no retrieverow event).
    long retrieve_from(const ReportObject& source, std::vector<sql::Argument> arguments);
    template <class... A>
    long retrieve(A&&... arguments) {
        static_assert(sizeof...(A) <= sql::max_retrieve_arguments, "at most 20 arguments");
        return retrieve_with({argument_of(std::forward<A>(arguments))...});
    }
    // The values of the last retrieval's arguments, as the definition types them; expressions
    // read them by the arguments' names.
    const std::vector<Value>& retrieval_arguments() const { return arguments_; }
    // The definition's arguments=(...).
    const std::vector<sql::ArgumentDef>& argument_definitions() const { return argument_defs_; }

    // GetChild: the report of a drop-down DataWindow column, or the report of a report object
    // in a composite report (processing 5), also one that holds reports of its own. 1 with
    // `child` set (owned by this report), or -1 with `child` null.
    int get_child(std::string_view name, DataWindowChild*& child);
    // Object.name[row]: the instance of nested report `name` that belongs to `row` (for a
    // report object outside the detail and group bands, the report's one instance). An
    // invalid handle for a row out of range or a name that is no report object.
    DwObject nested_object(std::string_view name, long row);
    // The instance nested_object would answer when it is built already; nullptr otherwise
    // (then nothing is built).
    const DataWindowChild* built_nested_instance(std::string_view name, long row) const;
    // Clipboard: renders graph `name` at twice its size in pixels (for a graph-style report in
    // a control, the control's size) and puts the image on the host's clipboard; 1, or -1 when
    // the report has no graph of that name. A graph in the detail band shows the current row
    // (the first when none is set), in a group band that row's group, elsewhere every row.
    int clipboard(std::string_view name) const;

    // --- Expressions --------------------------------------------------------------------
    // The value of `expression` at `row` (0: no current row). Each distinct text is compiled
    // once while the definition stays the same.
    expr::Evaluation evaluate(std::string_view expression, long row) const;
    // Describe("Evaluate(...)")'s answer: the value's default text, or "!".
    std::string evaluate_text(std::string_view expression, long row) const;
    // ColType of a computed field as its expression's type: "number", "decimal", "char(n)",
    // "date", "time", "datetime"; "!" when the expression cannot be evaluated.
    std::string computed_type(std::string_view expression) const;
    // The host locale's patterns, which named formats and default texts follow.
    const expr::Locale& locale() const;
    // Changes with every change of the data, the order, the filter or the groups.
    uint64_t data_version() const { return version_; }

    // --- Rows: find, sort, filter, groups ----------------------------------------------
    // The first row from `start` towards `end` (backwards when start > end) at which
    // `expression` is true; 0 when none, -1 for an expression that is not valid.
    long find(std::string_view expression, long start, long end) const;
    // Sort criteria "name A, #2 D, expression A" (A ascending, the default; D descending);
    // 1, or -1 when a criterion is not valid (the criteria stay as they were).
    int set_sort(std::string_view criteria);
    // Orders the rows by the criteria (the definition's sort= until SetSort): nulls first,
    // ties in their previous order; 1, or -1 when a criterion cannot be evaluated.
    int sort();
    // The filter expression, "" for none; 1, or -1 when it is not valid.
    int set_filter(std::string_view expression);
    // Moves the rows that fail the filter to the filter buffer and brings back those that now
    // pass (after the others); 1, or -1 when the filter cannot be evaluated.
    int filter();
    long filtered_count() const { return static_cast<long>(filtered_.size()); }
    // Recomputes the group breaks; 1.
    int group_calc();
    // The first row at or after `row` that begins a group of `level` (the first row begins
    // every group); 0 when none, -1 for a level or row that does not exist.
    long find_group_change(long row, int level) const;
    int group_levels() const;

    // --- Structure ----------------------------------------------------------------------
    int column_count() const { return static_cast<int>(columns_.size()); }
    // Column number of a table column or of a column object's name; 0 when none.
    int column_number(std::string_view name) const;
    std::string column_name(int column) const;
    ValueType column_type(int column) const;
    // The declaration of the object named `name` (case-insensitive), or nullptr.
    const Declaration* find_object(std::string_view name) const;
    // Object declarations in definition order.
    std::vector<const Declaration*> objects() const;

    // --- Pictures -----------------------------------------------------------------------
    // The folder of the file the definition was read from ("" for one built from text).
    const std::string& definition_folder() const { return folder_; }
    void set_definition_folder(std::string folder);
    // The file of picture `name`: "\" reads as "/"; a relative name lies in the definition's
    // folder, else in the working directory. nullopt when no picture can be read there; the
    // front is warned why, once per file.
    std::optional<std::string> picture_file(std::string name) const;

protected:
    ReportObject();
    // The display value of a drop-down DataWindow column: the display column of the child
    // report's row whose data column holds `value` (compared as typed values); nullopt gives
    // the stored value.
    virtual std::optional<std::string> dddw_display(const Declaration& column,
                                                    const Value& value) const;
    // Loads NAME.srd from the library of definitions; 1, or -1 leaving no definition. With
    // `parsed`, a definition read before under that name is shared from there, and one read
    // now is kept there.
    // `like`, when given, is a report installed from the same definition, whose index is
    // taken instead of being built again.
    int load_data_object(std::string_view name, std::optional<LibraryDefinition>* parsed = nullptr,
                         const ReportObject* like = nullptr);
    const std::string& data_object_name() const { return data_object_; }

private:
    friend class detail::ReportContext;
    friend class DwObject;

    template <class T>
    static sql::Argument argument_of(T&& v) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, sql::Argument>)
            return std::forward<T>(v);
        else if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool>)
            return sql::Argument(Value(static_cast<double>(v)));
        else
            return sql::Argument(Value(std::forward<T>(v)));
    }

    struct Column {
        std::string name;
        std::string type_text; // as the definition writes it, e.g. "char(20)"
        ValueType type = ValueType::string;
    };

    // Parses a definition and refuses what Create refuses.
    static std::optional<Definition> read_definition(std::string_view syntax, SyntaxError& err);
    // Replaces definition and rows by `def` and the rows of its data sections.
    void install(SharedDefinition def, const ReportObject* like = nullptr);
    void rebuild_index();
    // The index of `from`, a report of the same definition.
    void copy_index(const ReportObject& from);
    // Names the objects that have no name (obj_N, N their position among the objects).
    void name_objects();
    static void name_objects(Definition& def);
    std::vector<std::vector<Value>> rows_from_data(const Definition& def);
    const Value* cell(long row, int column) const;
    // Marks a change of the data, order or groups; a change of the definition also drops
    // the compiled expressions.
    void touch(bool definition = false);
    const Declaration* column_object(int column) const;
    // A property of the table's entry for `column`, or nullptr.
    const SyntaxValue* table_column_property(int column, std::string_view key) const;
    // The table's entry for `column` (its list of properties), or nullptr.
    const SyntaxValue* table_column_entry(int column) const;
    Value item(long row, std::string_view column) const;

    // Describe and Modify, in describe.cpp.
    std::string describe_one(std::string_view request) const;
    std::string describe_report(std::string_view path) const;
    std::string describe_band(std::string_view band, std::string_view prop) const;
    std::string describe_object(std::string_view name, std::string_view prop) const;
    std::string evaluate_request(std::string_view s) const;
    std::string modify_one(std::string_view target, std::string_view value_text);
    std::string modify_report(std::string_view path, const SyntaxValue& v);
    std::string modify_create(std::string_view text);
    std::string modify_destroy(std::string_view name);
    std::string bands_text() const;
    std::string data_section() const;
    static std::string data_section(const std::vector<std::vector<Value>>& rows);
    static std::string rows_text(const std::vector<std::vector<Value>>& rows);
    std::string processing() const;

    // Retrieval, child and nested reports, in retrieve.cpp.
    void db_error(long dbcode, const std::string& text, const std::string& syntax);
    void clear_children();
    void ensure_dddw_children() const;
    DataWindowChild* dddw_child(std::string_view name) const;
    void retrieve_children();
    long retrieve_rows(std::vector<sql::Argument> arguments, const ReportObject* source);
    bool same_retrieval(const ReportObject& source) const;
    DataWindowChild* nested_instance(const Declaration& report, long row);
    std::vector<std::string> nest_arguments(const Declaration& report) const;
    // The nest argument values at `row` and the key of the instance they select.
    std::string nested_key(const Declaration& report, long row, std::vector<Value>& values) const;

    // Crosstabs, in crosstab.cpp.
    void build_crosstab();
    void restore_crosstab_source();
    bool crosstab_built() const { return crosstab_ != nullptr; }
    // Whether object `name` is one the crosstab generated and the dynamic view hides.
    bool crosstab_hidden(std::string_view name) const;
    std::string crosstab_rewrite(std::string_view text) const;
    Value crosstab_function(int index, long row) const;
    const Declaration* declaration(std::string_view kind) const;
    Declaration& declaration_for_update(std::string_view kind);
    const Declaration* group(int level) const;

    SharedDefinition def_;
    bool has_definition_ = false;
    std::vector<Column> columns_;
    std::vector<int> object_decls_; // indices into def_.declarations
    // Lookups by name, letter case ignored, built with object_decls_: the first of a name
    // wins, as a scan in definition order finds it.
    using NameIndex = std::unordered_map<std::string, int, base::IHashAscii, base::IEqualAscii>;
    NameIndex object_by_name_;               // object name -> index into def_.declarations
    NameIndex column_by_name_;               // table column name -> column number
    std::vector<int> column_object_by_id_;   // column number -> first column object, or -1
    std::vector<std::size_t> table_columns_; // column number - 1 -> its entry in the table
    int table_decl_ = -1;                    // the table's declaration, or -1
    mutable int group_levels_ = -1;          // counted on first use after a change
    std::vector<std::vector<Value>> rows_;
    std::vector<std::vector<Value>> filtered_; // the filter buffer
    long current_row_ = 0;
    uint64_t version_ = 1;
    std::unique_ptr<detail::ReportContext> context_;
    bool no_user_prompt_ = false;
    bool crosstab_static_mode_ = false;
    std::string data_object_;
    std::string folder_;
    mutable std::map<std::string, std::optional<std::string>, std::less<>> pictures_; // looked up

    std::vector<sql::ArgumentDef> argument_defs_;
    std::vector<Value> arguments_;
    sql::Transaction* trans_ = nullptr;
    bool retrieved_ = false;
    // The data version the last successful retrieval ended with; 0 after a failed one.
    uint64_t retrieved_version_ = 0;
    mutable std::unique_ptr<detail::ReportChildren> children_; // built on first use
    std::unique_ptr<detail::CrosstabState> crosstab_;
};

// The DataWindow control: a report shown in a window, with its size.
class DataWindow : public ReportObject {
public:
    int type_of() const override { return static_cast<int>(ReportKind::datawindow); }
    const std::string& data_object() const { return data_object_name(); }
    // Loads NAME.srd from the library of definitions; 1, or -1 when it cannot.
    int set_data_object(std::string_view name) { return load_data_object(name); }
    int width() const { return width_; }
    int height() const { return height_; }
    int resize(int width, int height);
    // SetRedraw: whether the control draws on changes; 1.
    int set_redraw(bool redraw) {
        redraw_ = redraw;
        return 1;
    }
    bool redraw() const { return redraw_; }

private:
    int width_ = 0, height_ = 0;
    bool redraw_ = true;
};

// A report without a window.
class DataStore : public ReportObject {
public:
    int type_of() const override { return static_cast<int>(ReportKind::datastore); }
    const std::string& data_object() const { return data_object_name(); }
    int set_data_object(std::string_view name) { return load_data_object(name); }
};

// A report reached inside another report (a nested report or drop-down list).
class DataWindowChild : public ReportObject {
public:
    int type_of() const override { return static_cast<int>(ReportKind::datawindowchild); }
};

// A handle on an object inside a report, as the runtime's dwobject: here the instance of a
// nested report for one row of its parent. A handle whose instance is gone (the parent was
// retrieved again or destroyed) is invalid; every read of an invalid handle answers empty.
class DwObject {
public:
    DwObject() = default;
    bool valid() const { return ref_.valid(); }
    // The instance's report, nullptr when invalid.
    DataWindowChild* report() const { return ref_.get(); }
    // Object.DataWindow.Syntax and Object.DataWindow.Syntax.Data: "" when invalid.
    std::string syntax() const;
    std::string syntax_data() const;
    long row_count() const;
    // The instance's own Describe; "!" when invalid.
    std::string describe(std::string_view requests) const;
    // Object.name[row] inside the instance.
    DwObject nested_object(std::string_view name, long row) const;

private:
    friend class ReportObject;
    explicit DwObject(DataWindowChild* instance) : ref_(instance) {}
    ObjectRef<DataWindowChild> ref_;
};

} // namespace fenqar::host
