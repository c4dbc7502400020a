// Helpers shared by the report engine's source files; not part of the public interface.
#pragma once

#include "host/datawindow/syntax.h"

#include <string>

namespace fenqar::host::detail {

// Whether a declaration is a report object (text, column, line ...), as opposed to the
// report, a band, the table, a group or a trailing section.
bool is_object_declaration(const Declaration& d);

// A property's text: a scalar's text, a list in its written form; "" for none.
std::string text_of(const SyntaxValue* v);

// A column object's id=, 0 when it has none.
int id_of(const Declaration& d);

// A column object's edit style: edit, editmask, ddlb, dddw, checkbox or radiobuttons.
std::string edit_style(const Declaration& d);

} // namespace fenqar::host::detail

#include "host/datawindow/report.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace fenqar::host::detail {

// Retrieval arguments and crosstab functions read by name in expressions take computed-field
// indexes far above any declaration index.
inline constexpr int argument_field_base = 1 << 24;
inline constexpr int crosstab_field_base = 1 << 25;

// The child reports a report owns: one per drop-down DataWindow column, and the instances of
// its nested reports.
struct ReportChildren {
    bool dddw_built = false;
    // By the column object's name in lower case.
    std::map<std::string, std::unique_ptr<DataWindowChild>, std::less<>> dddw;
    // By the report object's name in lower case, then by the text of the nest argument
    // values the instance was retrieved with ("" outside the detail and group bands).
    std::map<std::string, std::map<std::string, std::unique_ptr<DataWindowChild>>, std::less<>>
        nested;
    // The definitions of the nested reports by their DataObject in lower case, read once for
    // all their instances.
    std::map<std::string, std::optional<LibraryDefinition>, std::less<>> definitions;
};

// A crosstab function call (crosstabsum(n [, column, groupvalue]) …) found in an expression,
// read as a generated name.
struct CrosstabFunction {
    std::string function; // sum, avg, count, max, min
    bool decimal = false; // the …dec forms
    int value = 1;        // which values expression, from 1
    int column = 0;       // which crosstab column restricts the copies, 0 for none
    std::string group_value;
};

// The crosstab built from the retrieved rows, and what it was built from.
struct CrosstabState {
    SharedDefinition source;
    std::vector<std::vector<Value>> source_rows;
    std::vector<std::vector<Value>> source_filtered;
    std::set<std::string> generated;                 // lower names of the objects added
    std::vector<std::vector<std::string>> copies;    // per copy, the column values as text
    std::vector<std::vector<int>> value_columns;     // [copy][value - 1]: column id
    mutable std::vector<CrosstabFunction> functions; // found in compiled expressions
};

} // namespace fenqar::host::detail
