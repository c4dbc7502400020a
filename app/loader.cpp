#include "app/loader.h"

#include "host/base/file.h"
#include "host/base/utf8.h"
#include "host/datawindow/encoding.h"
#include "host/datawindow/library.h"
#include "host/datawindow/sql/database.h"
#include "host/datawindow/sql/statement.h"
#include "host/datawindow/sql/transaction.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sstream>
#include <system_error>

namespace fenqar::app {

namespace fs = std::filesystem;

const char* const argument_forms_help =
    "Retrieval arguments take the type the definition declares: a number as 42, -3.5 or 1e3;\n"
    "a date as 2024-03-31 (or 2024/03/31); a time as 13:45, 13:45:30 or 13:45:30.250; a\n"
    "datetime as 2024-03-31 13:45:30 (or with T between date and time); a string as it is.\n";

namespace {

LoadResult failure(int code, std::string message) {
    return LoadResult{code, std::move(message)};
}

// The meaning of ImportString's codes.
std::string import_fault(long code) {
    switch (code) {
    case -1:
        return "it holds no row";
    case -4:
        return "a value does not convert to its column's type";
    default:
        return "the rows do not fit the report (code " + std::to_string(code) + ")";
    }
}

// Where and why a line of `rows` does not convert: "line 2, field 3 (salary, number): 'x' is
// not a valid number", or "" when no line can be named.
std::string failing_place(const std::string& definition, const std::string& rows) {
    std::istringstream in(rows);
    std::string line;
    for (long n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        host::DataStore scratch;
        if (scratch.create(definition) != 1 || scratch.import_string(line) >= 0) continue;
        std::string where = "line " + std::to_string(n);
        // The first field whose value the report refuses: the fields before it convert.
        size_t from = 0;
        for (int field = 1;; ++field) {
            const size_t tab = line.find('\t', from);
            host::DataStore probe;
            if (probe.create(definition) == 1 && probe.import_string(line.substr(0, tab)) < 0) {
                std::string type = probe.describe("#" + std::to_string(field) + ".ColType");
                type = type.substr(0, type.find('('));
                return where + ", field " + std::to_string(field) + " (" +
                       probe.column_name(field) + ", " + type + "): '" +
                       line.substr(from, tab == std::string::npos ? tab : tab - from) +
                       "' is not a valid " + type;
            }
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        return where + ": " + import_fault(-4);
    }
    return {};
}

// Whether the report reads its rows from the database: a statement, a procedure, or the
// nested reports of a composite.
bool retrieves(host::ReportObject& report) {
    auto given = [&report](const char* property) {
        const std::string v = report.describe(property);
        return !v.empty() && v != "?" && v != "!";
    };
    return report.describe("DataWindow.Processing") == "5" || given("DataWindow.Table.Select") ||
           given("DataWindow.Table.Procedure");
}

// The runtime's texts end at a NUL character, so a field holding one keeps only what comes
// before it: said once per file, at the first such line.
void warn_of_nul(const std::string& path, const std::string& rows) {
    const size_t first = rows.find('\0');
    if (first == std::string::npos) return;
    const long line = 1 + static_cast<long>(std::count(rows.begin(), rows.begin() + first, '\n'));
    const long more = static_cast<long>(std::count(rows.begin() + first + 1, rows.end(), '\0'));
    std::string message =
        path + ":" + std::to_string(line) + ": a field holds a NUL character: its value ends there";
    if (more > 0) message += " (" + std::to_string(more + 1) + " NUL characters in the file)";
    std::fprintf(stderr, "fenqar: warning: %s\n", message.c_str());
}

// A report that nests itself, directly or through others, names the way it comes back.
LoadResult refuse_self_nesting(const host::ReportObject& report, const fs::path& file) {
    const auto chain = host::DefinitionLibrary::instance().nesting_cycle(
        report.definition(), file.stem().string(), file);
    if (chain.empty()) return {};
    std::string way = chain.front();
    for (size_t i = 1; i < chain.size(); ++i)
        way += " → " + chain[i];
    int line = 0;
    for (const host::Declaration& d : report.definition().declarations)
        if (line == 0 && d.kind() == "report")
            if (const auto* v = d.find("dataobject"); v && host::iequals(v->text, chain[1]))
                line = d.pos.line;
    return failure(1, file.string() + (line > 0 ? ":" + std::to_string(line) : "") +
                          ": the report nests itself: " + way);
}

} // namespace

bool reads_from_database(host::ReportObject& report) {
    return retrieves(report);
}

LoadResult connect_database(const std::string& db) {
    std::error_code ec;
    const fs::path file{db};
    if (!fs::exists(file, ec)) {
        fs::path folder = file.parent_path();
        if (folder.empty()) folder = ".";
        // Only NAME.db beside its NAME.sql is built: a mistyped name is an error, not a new
        // database.
        fs::path sql = file;
        sql.replace_extension(".sql");
        if (!fs::is_directory(folder, ec))
            return failure(1, "cannot open database '" + db + "': its folder does not exist");
        if (file.extension() != ".db" || !fs::is_regular_file(sql, ec))
            return failure(1, "cannot open database '" + db + "': no such file");
        std::string error;
        if (!host::sql::ensure_database(sql, file, error)) return failure(1, error);
    }
    if (!fs::is_regular_file(file, ec))
        return failure(
            1, "cannot open database '" + db +
                   "': " + (fs::is_directory(file, ec) ? "is a directory" : "not a regular file"));
    host::sql::Transaction& sqlca = host::SQLCA();
    sqlca.DBMS = "SQLite";
    sqlca.Database = db;
    // The runtime's text ends with the file's name.
    if (sqlca.Connect() != 0) return failure(1, "cannot open database: " + sqlca.SQLErrText);
    return {};
}

namespace {

LoadResult load_steps(host::ReportObject& report, const DefinitionArgs& definition, bool retrieve) {
    const fs::path file{definition.path};
    std::string text, error;
    if (!host::read_definition_file(file, text, error)) return failure(1, error);
    // Definitions that the report names (nested reports) sit beside it.
    const fs::path folder = file.parent_path();
    host::DefinitionLibrary::instance().add_folder(folder.empty() ? "." : folder);
    if (report.create(text, &error) != 1) return failure(1, definition.path + ": " + error);
    report.set_definition_folder(folder.string());
    if (LoadResult nests = refuse_self_nesting(report, file); !nests.ok()) return nests;

    if (retrieve) {
        const auto& defs = report.argument_definitions();
        if (definition.args.size() > defs.size())
            return failure(2, definition.path + ": the report takes " +
                                  std::to_string(defs.size()) + " retrieval argument" +
                                  (defs.size() == 1 ? "" : "s") + ", " +
                                  std::to_string(definition.args.size()) + " given");
        if (definition.args.size() < defs.size()) {
            const auto& missing = defs[definition.args.size()];
            return failure(2, definition.path + ": retrieval argument " +
                                  std::to_string(definition.args.size() + 1) + " (" + missing.name +
                                  ", " + missing.type + ") is missing: give it with --arg");
        }
        // --db serves every DEFINITION, yet one without a statement (rows held in the
        // definition or imported) keeps its rows: there is nothing to retrieve.
        if (!retrieves(report)) retrieve = false;
    }
    if (retrieve) {
        const auto& defs = report.argument_definitions();
        std::vector<host::sql::Argument> values;
        for (size_t i = 0; i < definition.args.size(); ++i) {
            auto v = host::sql::argument_value(host::Value(definition.args[i]), defs[i].type);
            if (!v)
                return failure(2, definition.path + ": retrieval argument " +
                                      std::to_string(i + 1) + " (" + defs[i].name + ") takes a " +
                                      defs[i].type + ", not '" + definition.args[i] + "'");
            values.emplace_back(std::move(*v));
        }
        // The database's own message goes to standard error, not to a message box.
        std::string db_message;
        report.define_event("dberror", [&db_message](host::ui::EventArgs& a) -> long {
            if (auto* t = a.size() > 1 ? a[1].get<std::string>() : nullptr) db_message = *t;
            return 1;
        });
        report.set_trans_object(&host::SQLCA());
        const long rows = report.retrieve_with(std::move(values));
        report.define_event("dberror", nullptr);
        if (rows < 0) return failure(1, definition.path + ": " + db_message);
    }

    for (const std::string& path : definition.imports) {
        std::string rows;
        const auto status = host::base::read_file(path, rows, host::base::input_limit);
        if (status != host::base::read_status::ok) {
            // A missing file, a folder or a denied one says so; the rest in the reader's words.
            const std::string why = host::base::open_fault(path);
            return failure(1, "cannot read --import file '" + path + "': " +
                                  (why.empty() ? "it " + host::base::read_reason(status) : why));
        }
        const long n = report.import_string(rows);
        if (n < 0) {
            const std::string place = n == -4 ? failing_place(text, rows) : "";
            return failure(1, path + ": " + (place.empty() ? import_fault(n) : place));
        }
        warn_of_nul(path, rows);
    }
    return {};
}

} // namespace

LoadResult load_report(host::ReportObject& report, const DefinitionArgs& definition,
                       bool retrieve) {
    // A definition or rows too large for the memory at hand are a fault like any other.
    try {
        return load_steps(report, definition, retrieve);
    } catch (const std::bad_alloc&) {
        return failure(1, definition.path + ": not enough memory to load it");
    }
}

void warn_of_long_texts(const host::ReportObject& report, const std::string& path) {
    constexpr size_t cell_chars = 32767;
    std::vector<std::pair<int, std::string>> shown; // text columns that column objects show
    for (const host::Declaration* d : report.objects()) {
        const host::SyntaxValue* name = d->find("name");
        if (d->kind() != "column" || name == nullptr) continue;
        const int column = report.column_number(name->text);
        if (column > 0 && report.column_type(column) == host::ValueType::string)
            shown.emplace_back(column, name->text);
    }
    long cut = 0, first_row = 0;
    size_t first_chars = 0;
    std::string first_column;
    for (long row = 1; row <= report.row_count() && !shown.empty(); ++row) {
        for (const auto& [column, name] : shown) {
            const auto text = report.get_item_string(row, column);
            if (!text || text->size() <= cell_chars) continue; // bytes bound characters
            const size_t chars = host::base::utf8::lead_count(*text);
            if (chars <= cell_chars) continue;
            if (cut++ == 0) first_row = row, first_chars = chars, first_column = name;
        }
    }
    if (cut == 0) return;
    std::string message = path + ": row " + std::to_string(first_row) + ", column " + first_column +
                          ": a text of " + std::to_string(first_chars) +
                          " characters is cut to 32767, the most a cell holds";
    if (cut > 1) message += " (" + std::to_string(cut) + " texts in all)";
    std::fprintf(stderr, "fenqar: warning: %s\n", message.c_str());
}

} // namespace fenqar::app
