// The texts of nested reports: the control names under which a nested report's instance is
// looked up, and the nest-argument list of a report object split into its expressions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar {

// The entry of the nested-report name list ("dw_1" … "dw_30", "dw_master", "dw_main",
// "d_main") that `name` names, letter case ignored and nothing else; nullptr for none.
const char* nested_report_entry(std::string_view name);

// The argument expressions of a nest-argument list such as (("dept_id"),("~"x,y~"")): the
// outer pair dropped when its "(" closes at the very end, split at the commas outside
// parentheses and string literals. A blank list has none; an empty last piece is dropped.
std::vector<std::string> nest_argument_expressions(std::string_view list);

// One expression as the report evaluates it: trimmed, its enclosing parentheses dropped when
// they enclose it whole, then a double-quoted literal that encloses it whole unquoted, with
// ~" and ~~ inside decoded.
std::string nest_argument_expression(std::string_view piece);

} // namespace fenqar
