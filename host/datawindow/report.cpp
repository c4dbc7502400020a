/*
 * Holds a report's definition and rows, and reads and changes them by row and column. Both create
 * and load_data_object obtain a definition and pass it to install, which names unnamed objects,
 * builds the lookup index, moves the data declarations into rows_ and calls build_crosstab. Later
 * lookups go through that index, which stores positions in the declaration list, so removing or
 * replacing declarations calls for rebuild_index. Rows and columns count from 1 in the methods'
 * arguments and from 0 in the vectors. Successful row edits call touch().
 */
#include "host/datawindow/report.h"

#include "host/datawindow/convert.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report_context.h"
#include "host/datawindow/report_internal.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

namespace fenqar::host {

namespace detail {

namespace {

// Every declaration kind the painters write, and whether it is a report object (true) or the
// report, a band, the table, a group or a trailing section (false). A kind no list here holds
// is read and kept all the same: an object when it names a band, a section otherwise.
using DeclarationKinds = std::unordered_map<std::string, bool, base::IHashAscii, base::IEqualAscii>;

const DeclarationKinds& declaration_kinds() {
    static const DeclarationKinds kinds = {
        {"text", true},        {"column", true},        {"compute", true},
        {"line", true},        {"rectangle", true},     {"roundrectangle", true},
        {"ellipse", true},     {"oval", true},          {"bitmap", true},
        {"report", true},      {"graph", true},         {"groupbox", true},
        {"button", true},      {"ole", true},           {"tableblob", true},
        {"inkpicture", true},  {"animation", true},     {"webbrowser", true},
        {"datawindow", false}, {"header", false},       {"summary", false},
        {"footer", false},     {"detail", false},       {"table", false},
        {"group", false},      {"sparse", false},       {"crosstab", false},
        {"data", false},       {"htmltable", false},    {"htmlgen", false},
        {"xhtmlgen", false},   {"export.xml", false},   {"import.xml", false},
        {"export.pdf", false}, {"export.xhtml", false}, {"cssgen", false},
        {"xsltgen", false},    {"jsgen", false},        {"netscapelayers", false},
        {"style", false},      {"title", false},        {"label", false},
        {"tree", false},       {"richtext", false},     {"pbselect", false},
        {"xmlgen", false}};
    return kinds;
}

// Control characters that no text editor or painter writes: what holds them is a binary file.
// Tabs, line and page breaks and the end-of-file mark of old editors are text.
bool binary_text(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps accented and multi-byte text from passing for binary.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' &&
               c != 0x1A;
    });
}

} // namespace

bool is_object_declaration(const Declaration& d) {
    // Asked of every declaration of every instance: the keyword is read as written.
    const std::string_view k = d.keyword;
    const auto& kinds = declaration_kinds();
    if (auto it = kinds.find(k); it != kinds.end()) return it->second;
    auto starts = [&](std::string_view p) {
        return k.size() >= p.size() && iequals(k.substr(0, p.size()), p);
    };
    // Matched by prefix, so "header[1]" is a section although the table lists only "header". This
    // has to come before the band test, which would turn such a declaration into an object if it
    // carried a band property.
    if (starts("header[") || starts("trailer")) return false;
    return d.find("band") != nullptr; // a kind of object a later painter added
}

namespace {

// What Create refuses in text that parses: no report declaration at all (an empty or blank
// text). Declarations of kinds it does not know are kept, as the painter keeps them.
std::optional<SyntaxError> definition_fault(const Definition& def) {
    for (const Declaration& d : def.declarations)
        if (d.kind() == "datawindow") return std::nullopt;
    const int line = def.declarations.empty() ? 1 : def.declarations.front().pos.line;
    return SyntaxError{"no datawindow(...) declaration: not a report definition", line, 1};
}

} // namespace

// Null gives an empty string, so the result of find() can be passed in directly. A list is written
// back as syntax instead of being read from its text.
std::string text_of(const SyntaxValue* v) {
    if (v == nullptr) return {};
    return v->is_list() ? write_value(*v) : v->text;
}

} // namespace detail

using detail::text_of;

ReportObject::~ReportObject() = default;

// ---------------------------------------------------------------------------------------
// Definition

std::optional<Definition> ReportObject::read_definition(std::string_view syntax, SyntaxError& err) {
    auto def = parse_definition(syntax, err);
    if (def) {
        // Text can parse and still be no report, so a parsed definition is checked once more and
        // dropped, with the fault in err, when it fails.
        if (auto fault = detail::definition_fault(*def)) {
            err = *fault;
            def.reset();
        }
    }
    return def;
}

// Returns 1, or -1 with the reason in error when the caller gave one. Nothing in the object
// changes before the text has been read successfully, so a refused definition leaves the former
// one and its rows in place.
int ReportObject::create(std::string_view syntax, std::string* error) {
    SyntaxError err;
    auto def = read_definition(syntax, err);
    if (!def) {
        // Bytes that are no text are not echoed back as if they were a mistyped declaration.
        if (error)
            *error =
                detail::binary_text(syntax) ? "not a report definition (binary file)" : err.text();
        return -1;
    }
    install(std::move(*def));
    if (error) error->clear();
    return 1;
}

// Replaces the definition and the state that hangs on it. The order matters: objects are named
// before the index is keyed by name, rows_from_data needs the columns_ that the index fills, and
// the data declarations may go only after their values have been read.
void ReportObject::install(SharedDefinition def, const ReportObject* like) {
    crosstab_.reset();
    clear_children();
    def_ = std::move(def);
    has_definition_ = true;
    no_user_prompt_ = false;
    crosstab_static_mode_ = false;
    arguments_.clear();
    retrieved_ = false;
    name_objects();
    // Compared after name_objects, which may have given def_ a copy of its own. The index holds
    // positions, so it can be taken over only from a report with the same declaration list.
    if (like && like->has_definition_ && like->def_.same(def_))
        copy_index(*like);
    else
        rebuild_index();
    rows_ = rows_from_data(*def_);
    filtered_.clear();
    // The rows now live in the buffer; the definition keeps no second copy of them.
    auto is_data = [](const Declaration& d) { return d.is("data"); };
    // The check comes first so that a definition without data is not opened for writing, which
    // would cost a shared one its sharing.
    if (std::any_of(def_->declarations.begin(), def_->declarations.end(), is_data)) {
        std::erase_if(def_.write().declarations, is_data);
        // Erasing shifts what follows: in datawindow, data, text the text object moves from
        // position 2 to 1, and the index built above would point past it.
        rebuild_index();
    }
    current_row_ = rows_.empty() ? 0 : 1;
    touch(true);
    // Rows that came with the definition are a crosstab's source rows.
    build_crosstab();
}

namespace {

bool unnamed(const Declaration& d) {
    const SyntaxValue* name = d.find("name");
    return detail::is_object_declaration(d) && (name == nullptr || name->text.empty());
}

} // namespace

// Gives each object declaration without a name a generated one. The first pass collects the names
// in use, in lower case, so that a generated name cannot clash with one that stands further down.
void ReportObject::name_objects(Definition& def) {
    std::set<std::string> used;
    for (const auto& d : def.declarations)
        if (detail::is_object_declaration(d))
            if (const SyntaxValue* n = d.find("name")) used.insert(lower(n->text));
    int n = 0;
    for (auto& d : def.declarations) {
        if (!detail::is_object_declaration(d)) continue;
        ++n;
        if (!unnamed(d)) continue;
        // Numbering starts at the object's place among the objects, named ones included. An
        // unnamed third object becomes obj_3, or obj_4 if obj_3 is taken; an unnamed fourth one
        // then finds obj_4 in use and becomes obj_5.
        int k = n;
        std::string gen;
        do
            gen = "obj_" + std::to_string(k++);
        while (used.contains(gen));
        used.insert(gen);
        d.set("name", SyntaxValue::bare(gen));
    }
}

void ReportObject::name_objects() {
    // A shared definition is copied only when it has objects to name.
    if (std::any_of(def_->declarations.begin(), def_->declarations.end(), unnamed))
        name_objects(def_.write());
}

// Derives the lookup tables from def_: one pass over the declarations for objects, arguments and
// columns, then one over the objects to tie column objects to their columns.
void ReportObject::rebuild_index() {
    columns_.clear();
    object_decls_.clear();
    argument_defs_.clear();
    object_by_name_.clear();
    column_by_name_.clear();
    column_object_by_id_.clear();
    table_columns_.clear();
    table_decl_ = -1;
    group_levels_ = -1;
    for (std::size_t i = 0; i < def_->declarations.size(); ++i) {
        const Declaration& d = def_->declarations[i];
        if (detail::is_object_declaration(d)) {
            object_decls_.push_back(static_cast<int>(i));
            // try_emplace keeps the first of several objects with one name. The later ones are not
            // found by name but still appear in objects().
            if (const SyntaxValue* n = d.find("name"))
                object_by_name_.try_emplace(n->text, static_cast<int>(i));
        }
        if (!d.is("table")) continue;
        // Arguments and columns are gathered from every table declaration, while table_decl_ and
        // table_columns_ describe the first alone. table_column_entry therefore gives null for a
        // column that a further table adds.
        const bool first_table = table_decl_ < 0;
        if (first_table) table_decl_ = static_cast<int>(i);
        for (std::size_t k = 0; k < d.items.size(); ++k) {
            const SyntaxItem& it = d.items[k];
            if (iequals(it.key, "arguments") && it.value.is_list()) {
                for (const auto& a : it.value.items) {
                    // An argument is a list of name and type: ("dept", Number) gives the name dept
                    // and the type number. One without a type counts as string, and an entry that
                    // is no list or an empty one is skipped.
                    if (!a.value.is_list() || a.value.items.empty()) continue;
                    sql::ArgumentDef def{a.value.items[0].value.text, "string"};
                    if (a.value.items.size() > 1)
                        def.type = lower(text_of(&a.value.items[1].value));
                    argument_defs_.push_back(std::move(def));
                }
                continue;
            }
            if (!iequals(it.key, "column") || !it.value.is_list()) continue;
            if (first_table) table_columns_.push_back(k);
            Column c;
            for (const auto& p : it.value.items) {
                if (iequals(p.key, "name"))
                    c.name = p.value.text;
                else if (iequals(p.key, "type"))
                    c.type_text = p.value.text;
            }
            c.type = value_type_of(c.type_text);
            columns_.push_back(std::move(c));
            // The count is taken after the push, so it is the new column's own number, starting at
            // 1. A repeated column name keeps leading to the first column that has it.
            column_by_name_.try_emplace(columns_.back().name, column_count());
        }
    }
    // Slot 0 stays unused so that an id indexes directly: three columns make four slots. This
    // waits for the end of the first loop because a column object's id can be checked only once
    // the columns are counted. The first object with an id keeps the slot.
    column_object_by_id_.assign(columns_.size() + 1, -1);
    for (int i : object_decls_) {
        const Declaration& d = def_->declarations[static_cast<std::size_t>(i)];
        if (!d.is("column")) continue;
        const int id = detail::id_of(d);
        if (id >= 1 && id <= column_count() && column_object_by_id_[id] < 0)
            column_object_by_id_[id] = i;
    }
}

// The copied positions fit only a declaration list identical to that of from, which install checks
// beforehand.
void ReportObject::copy_index(const ReportObject& from) {
    columns_ = from.columns_;
    object_decls_ = from.object_decls_;
    argument_defs_ = from.argument_defs_;
    object_by_name_ = from.object_by_name_;
    column_by_name_ = from.column_by_name_;
    column_object_by_id_ = from.column_object_by_id_;
    table_columns_ = from.table_columns_;
    table_decl_ = from.table_decl_;
    // Set to -1 instead of copied, so that both ways of filling the index leave the same starting
    // value.
    group_levels_ = -1;
}

const SyntaxValue* ReportObject::table_column_entry(int column) const {
    // Without a table, table_columns_ is empty and this check returns first, so table_decl_ is
    // never used as an index while it is -1.
    if (column < 1 || static_cast<std::size_t>(column) > table_columns_.size()) return nullptr;
    const Declaration& t = def_->declarations[static_cast<std::size_t>(table_decl_)];
    // Entries are only ever appended to the table, so a column keeps its position.
    const std::size_t k = table_columns_[static_cast<std::size_t>(column) - 1];
    return k < t.items.size() ? &t.items[k].value : nullptr;
}

// Strings the values of all data declarations together and cuts them into rows of columns_.size()
// values, so a row may run on from one declaration into the next. Seven values for three columns
// give two full rows and a third with one value and two nulls. columns_ must already be filled.
std::vector<std::vector<Value>> ReportObject::rows_from_data(const Definition& def) {
    std::vector<std::vector<Value>> rows;
    if (columns_.empty()) return rows;
    std::vector<const SyntaxValue*> values;
    for (const auto& d : def.declarations)
        if (d.is("data"))
            for (const auto& it : d.items)
                values.push_back(&it.value);
    std::vector<Value> row;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const SyntaxValue& v = *values[i];
        const Column& col = columns_[row.size()];
        std::string text = text_of(&v);
        bool bare = v.form == SyntaxValue::Form::bare;
        // A bare date-time may be split at its blank: join the time back.
        if (bare && col.type == ValueType::datetime && i + 1 < values.size() &&
            values[i + 1]->form == SyntaxValue::Form::bare && parse_date(text) &&
            parse_time(values[i + 1]->text)) {
            // Two values make one cell here: 2024-01-05 followed by 10:30:00 becomes "2024-01-05
            // 10:30:00". Stepping i past the time keeps it from landing in the next column and
            // shifting the rest.
            text += " " + values[++i]->text;
        }
        std::optional<Value> cellv;
        // The form decides: a bare null is the null value, while a quoted "null" is read as text
        // like any other.
        if (bare && iequals(text, "null"))
            cellv = Value::null(col.type);
        else
            cellv = from_text(text, col.type);
        // A value of the wrong type in stored rows reads as null rather than refusing them.
        row.push_back(cellv ? *cellv : Value::null(col.type));
        // row.size() doubles as the index of the next column, so the row has to be empty again
        // before the next value is read.
        if (row.size() == columns_.size()) rows.push_back(std::move(row)), row.clear();
    }
    if (!row.empty()) {
        while (row.size() < columns_.size())
            row.push_back(Value::null(columns_[row.size()].type));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns 1 or -1. A filled parsed is installed without going to the library; an empty one is
// filled on success, so that further instances can share the definition. like is handed on to
// install as a possible source for the index.
int ReportObject::load_data_object(std::string_view name, std::optional<LibraryDefinition>* parsed,
                                   const ReportObject* like) {
    data_object_ = std::string(name);
    if (parsed && *parsed) {
        set_definition_folder((*parsed)->folder);
        install((*parsed)->definition, like);
        return 1;
    }
    const DefinitionLibrary& library = DefinitionLibrary::instance();
    // Set before the definition is stored, because folder_ is kept beside it in parsed for the
    // instances that follow. When the name is not found, the former folder stays.
    if (auto file = library.find(name)) set_definition_folder(file->parent_path().string());
    std::string text, error;
    SyntaxError err;
    std::optional<Definition> def;
    // A definition that nests itself would be loaded again for each of its own instances.
    if (library.nesting_cycle(name).empty() && library.load(name, text, error))
        def = read_definition(text, err);
    if (def) {
        if (!parsed) {
            install(std::move(*def));
            return 1;
        }
        // Named once, so that the instances that share it need no copy of their own.
        name_objects(*def);
        *parsed = LibraryDefinition{SharedDefinition(std::move(*def)), folder_};
        install((*parsed)->definition);
        return 1;
    }
    // A name not found, a nesting cycle, an unreadable file and text that is no report all end
    // here. Unlike create, a failure empties the object; rebuilding the index on the empty
    // definition removes the positions that belonged to the old one.
    crosstab_.reset();
    clear_children();
    arguments_.clear();
    def_ = SharedDefinition();
    has_definition_ = false;
    rows_.clear();
    filtered_.clear();
    current_row_ = 0;
    rebuild_index();
    touch(true);
    return -1;
}

int DataWindow::resize(int width, int height) {
    if (width < 0 || height < 0) return -1;
    width_ = width;
    height_ = height;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Structure

int ReportObject::column_number(std::string_view name) const {
    if (auto it = column_by_name_.find(name); it != column_by_name_.end()) return it->second;
    // A column object shown under a name of its own.
    if (const Declaration* d = find_object(name); d && d->is("column")) {
        // The id property carries the column number: an object with id=3 stands for column 3,
        // provided the table has at least three columns.
        if (auto id = parse_number(text_of(d->find("id")))) {
            int n = static_cast<int>(*id);
            if (n >= 1 && n <= column_count()) return n;
        }
    }
    // 0 stands for no such column. cell() refuses it, so callers may pass the result on without a
    // test of their own.
    return 0;
}

std::string ReportObject::column_name(int column) const {
    if (column < 1 || column > column_count()) return {};
    return columns_[static_cast<std::size_t>(column) - 1].name;
}

ValueType ReportObject::column_type(int column) const {
    if (column < 1 || column > column_count()) return ValueType::null_type;
    return columns_[static_cast<std::size_t>(column) - 1].type;
}

// The pointer leads into the declaration list of def_, so it must not be kept across a change or
// replacement of the definition.
const Declaration* ReportObject::find_object(std::string_view name) const {
    auto it = object_by_name_.find(name);
    return it == object_by_name_.end() ? nullptr
                                       : &def_->declarations[static_cast<std::size_t>(it->second)];
}

std::vector<const Declaration*> ReportObject::objects() const {
    std::vector<const Declaration*> out;
    for (int i : object_decls_)
        out.push_back(&def_->declarations[static_cast<std::size_t>(i)]);
    return out;
}

// ---------------------------------------------------------------------------------------
// Rows

long ReportObject::get_row() const {
    if (rows_.empty()) return 0;
    // Clamped on reading, so a current_row_ outside the buffer still gives an existing row.
    return std::clamp(current_row_, 1L, row_count());
}

int ReportObject::set_row(long row) {
    if (row < 1 || row > row_count()) return -1;
    current_row_ = row;
    return 1;
}

long ReportObject::insert_row(long row) {
    if (!has_definition_ || row < 0 || row > row_count()) return -1;
    std::vector<Value> r;
    r.reserve(columns_.size());
    const Declaration* table = declaration("table");
    std::size_t k = 0;
    for (const Column& c : columns_) {
        Value v = Value::null(c.type);
        // A column's initial value from the table, when it has one.
        if (table) {
            std::size_t n = 0;
            for (const auto& it : table->items) {
                if (!iequals(it.key, "column") || !it.value.is_list()) continue;
                // n counts column entries alone, so arguments and other table items in between do
                // not upset the match with the k-th column.
                if (n++ != k) continue;
                // An initial of null, or one that does not convert to the column's type, leaves
                // the typed null in place.
                for (const auto& p : it.value.items)
                    if (iequals(p.key, "initial") && !iequals(p.value.text, "null"))
                        if (auto iv = from_text(p.value.text, c.type)) v = *iv;
                break;
            }
        }
        r.push_back(std::move(v));
        ++k;
    }
    // Row 0 appends, another number inserts before that row. With 5 rows, 0 gives 6 and 3 gives 3,
    // moving the old third row to 4; 6 has already been refused above.
    long at = row == 0 ? row_count() + 1 : row;
    rows_.insert(rows_.begin() + (at - 1), std::move(r));
    // The first row to arrive becomes current. Otherwise the number stays, even when the rows from
    // there on have moved down.
    if (current_row_ == 0) current_row_ = 1;
    touch();
    return at;
}

int ReportObject::delete_row(long row) {
    // 0 means the current row. In an empty buffer get_row also gives 0, which the range check
    // below turns into -1.
    if (row == 0) row = get_row();
    if (row < 1 || row > row_count()) return -1;
    rows_.erase(rows_.begin() + (row - 1));
    // With three rows and the third current, a deletion makes row 2 current. Deleting the only row
    // leaves 0, the mark of an empty buffer.
    if (current_row_ > row_count()) current_row_ = row_count();
    touch();
    return 1;
}

// Empties both buffers but keeps the definition and its index, so rows can be inserted or imported
// again straight away.
int ReportObject::reset() {
    rows_.clear();
    filtered_.clear();
    current_row_ = 0;
    touch();
    return 1;
}

// Reads rows separated by line breaks, with fields separated by tabs, and returns how many were
// added. -1 means there was nothing to import or nowhere to put it, -4 that a field did not
// convert to its column's type. Rows collect in a local list and are appended at the end, so a bad
// field late in the text adds none of the earlier rows.
long ReportObject::import_string(std::string_view text) {
    if (!has_definition_) return -1;
    // A crosstab imports its source rows and is built again from them.
    if (crosstab_built() && !crosstab_static_mode_) {
        // The restore has to end the built state, or the call below would come back here without
        // end. The rebuild is repeated afterwards because the inner call reaches its own only when
        // the import succeeds.
        restore_crosstab_source();
        long n = import_string(text);
        build_crosstab();
        return n;
    }
    if (columns_.empty()) return -1;
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    std::string field;
    bool quoted = false, any = false;
    std::size_t i = 0;
    // Closes the field for the next column. An empty field is null when unquoted, while "" goes to
    // from_text as empty text; fields beyond the last column are dropped. False means the text did
    // not convert.
    auto end_field = [&]() -> bool {
        if (row.size() < columns_.size()) {
            const Column& c = columns_[row.size()];
            std::optional<Value> v;
            if (!quoted && field.empty())
                v = Value::null(c.type);
            else
                v = from_text(field, c.type);
            if (!v) return false;
            row.push_back(std::move(*v));
        }
        field.clear();
        quoted = false;
        return true;
    };
    // Short rows are filled up with typed nulls because cell() checks a column against the column
    // count, not against the length of the row.
    auto end_row = [&]() {
        while (row.size() < columns_.size())
            row.push_back(Value::null(columns_[row.size()].type));
        rows.push_back(std::move(row));
        row.clear();
    };
    while (i < text.size()) {
        char c = text[i];
        // A quote opens a quoted field only at its start, so ab"c keeps it as an ordinary
        // character. Inside, a doubled quote stands for one: "a""b" gives a"b. Tabs and line
        // breaks are kept there, and without a closing quote the field runs to the end of the
        // text.
        if (c == '"' && field.empty() && !quoted) {
            // A quoted field: up to the lone closing quote.
            quoted = any = true;
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            continue;
        }
        if (c == '\t') {
            if (!end_field()) return -4;
            any = true;
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            // any records that the line held something, even just a tab or "", so such a line
            // makes a row while a blank line is skipped.
            if (any || !field.empty()) {
                if (!end_field()) return -4;
                end_row();
            }
            any = false;
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        field += c;
        any = true;
        ++i;
    }
    // The last row needs no line break after it.
    if (any || !field.empty()) {
        if (!end_field()) return -4;
        end_row();
    }
    if (rows.empty()) return -1;
    for (auto& r : rows)
        rows_.push_back(std::move(r));
    if (current_row_ == 0) current_row_ = 1;
    touch();
    build_crosstab();
    return static_cast<long>(rows.size());
}

std::string ReportObject::data_text() const {
    // A built crosstab that is not in static mode gives its source rows, the same ones
    // import_string restores before it adds more.
    if (crosstab_built() && !crosstab_static_mode_) return rows_text(crosstab_->source_rows);
    return rows_text(rows_);
}

// Writes the format import_string reads. A null leaves nothing between the tabs and an empty
// string becomes "", so the two remain distinct when read back.
std::string ReportObject::rows_text(const std::vector<std::vector<Value>>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r) out += '\n';
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c) out += '\t';
            const Value& v = rows[r][c];
            if (v.is_null()) continue;
            std::string t = to_text(v);
            // Quoted only where the reader would otherwise take the text differently. a"b goes out
            // as it is, since a quote inside a field is ordinary there, but "a becomes """a".
            bool quote =
                v.type() == ValueType::string &&
                (t.empty() || t.front() == '"' || t.find_first_of("\t\r\n") != std::string::npos);
            if (!quote) {
                out += t;
                continue;
            }
            out += '"';
            for (char ch : t) {
                if (ch == '"') out += '"';
                out += ch;
            }
            out += '"';
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Items

const Value* ReportObject::cell(long row, int column) const {
    // Null for a place outside the buffer. The pointer leads into rows_, so it must be used before
    // rows are added or removed.
    if (row < 1 || row > row_count() || column < 1 || column > column_count()) return nullptr;
    return &rows_[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(column) - 1];
}

Value ReportObject::item(long row, std::string_view column) const {
    // A stored column comes before a computed field of the same name. Computed fields are worked
    // out through context_ for the given row; other objects and unknown names give a default
    // Value.
    if (int n = column_number(column)) {
        const Value* v = cell(row, n);
        return v ? *v : Value();
    }
    const Declaration* d = find_object(column);
    if (d == nullptr || d->kind() != "compute" || row < 1 || row > row_count()) return Value();
    auto f = context_->find(column);
    return f ? context_->item(*f, row) : Value();
}

Value ReportObject::get_item(long row, std::string_view column) const {
    return item(row, column);
}

Value ReportObject::data(long row, int column) const {
    const Value* v = cell(row, column);
    return v ? *v : Value();
}

namespace {

// T and type have to agree, since T picks the accessor for what convert made of type; number and
// decimal both use double. A null cell, a failed conversion and a null result all come back as
// nullopt, so the caller cannot tell them apart.
template <class T>
std::optional<T> typed(const Value& v, ValueType type) {
    if (v.is_null()) return std::nullopt;
    auto c = convert(v, type);
    if (!c || c->is_null()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>)
        return c->str();
    else if constexpr (std::is_same_v<T, double>)
        return c->num();
    else if constexpr (std::is_same_v<T, Date>)
        return c->date();
    else if constexpr (std::is_same_v<T, Time>)
        return c->time();
    else
        return c->datetime();
}

} // namespace

// In this group the forms taking a name go through item() and so reach computed fields too; those
// taking a number go through data() and see stored columns only.
std::optional<std::string> ReportObject::get_item_string(long row, std::string_view c) const {
    return typed<std::string>(item(row, c), ValueType::string);
}
std::optional<std::string> ReportObject::get_item_string(long row, int c) const {
    return typed<std::string>(data(row, c), ValueType::string);
}
std::optional<double> ReportObject::get_item_number(long row, std::string_view c) const {
    return typed<double>(item(row, c), ValueType::number);
}
std::optional<double> ReportObject::get_item_number(long row, int c) const {
    return typed<double>(data(row, c), ValueType::number);
}
std::optional<double> ReportObject::get_item_decimal(long row, std::string_view c) const {
    return typed<double>(item(row, c), ValueType::decimal);
}
std::optional<double> ReportObject::get_item_decimal(long row, int c) const {
    return typed<double>(data(row, c), ValueType::decimal);
}
std::optional<Date> ReportObject::get_item_date(long row, std::string_view c) const {
    return typed<Date>(item(row, c), ValueType::date);
}
std::optional<Date> ReportObject::get_item_date(long row, int c) const {
    return typed<Date>(data(row, c), ValueType::date);
}
std::optional<Time> ReportObject::get_item_time(long row, std::string_view c) const {
    return typed<Time>(item(row, c), ValueType::time);
}
std::optional<Time> ReportObject::get_item_time(long row, int c) const {
    return typed<Time>(data(row, c), ValueType::time);
}
std::optional<DateTime> ReportObject::get_item_datetime(long row, std::string_view c) const {
    return typed<DateTime>(item(row, c), ValueType::datetime);
}
std::optional<DateTime> ReportObject::get_item_datetime(long row, int c) const {
    return typed<DateTime>(data(row, c), ValueType::datetime);
}

int ReportObject::set_item(long row, std::string_view column, const Value& value) {
    // An unknown name or a computed field gives column 0, which the overload below refuses with
    // -1.
    return set_item(row, column_number(column), value);
}

int ReportObject::set_item(long row, int column, const Value& value) {
    if (cell(row, column) == nullptr) return -1;
    // The value takes the column's type before it is stored, and when it cannot be converted the
    // cell keeps its old content.
    auto v = convert(value, column_type(column));
    if (!v) return -1;
    rows_[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(column) - 1] = *v;
    touch();
    return 1;
}

} // namespace fenqar::host
