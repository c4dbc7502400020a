// Retrieval statements: a report's retrieve= text (plain SQL with :name placeholders, or the
// painter's PBSELECT form) and its typed retrieval arguments.
#pragma once

#include "host/datawindow/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host::sql {

// Most values Retrieve takes, one per declared argument.
inline constexpr size_t max_retrieve_arguments = 20;

// A retrieval argument as the definition declares it: arguments=(("dept", number)).
struct ArgumentDef {
    std::string name;
    // string, number, decimal, date, datetime, time, or one of them followed by "list"
    // (stringlist, numberlist, …) for an argument that stands for a list in IN (:name).
    std::string type;
    bool operator==(const ArgumentDef&) const = default;
};

// The value given for one argument: a single value (null included), or a list of values that
// a placeholder expands to, as in IN (:name).
class Argument {
public:
    Argument() = default; // null
    Argument(Value v) : values_{std::move(v)} {}
    Argument(const char* s) : Argument(Value(s)) {}
    Argument(std::string s) : Argument(Value(std::move(s))) {}
    Argument(double d) : Argument(Value(d)) {}
    Argument(int i) : Argument(Value(i)) {}
    static Argument list(std::vector<Value> values) {
        Argument a;
        a.values_ = std::move(values);
        a.list_ = true;
        return a;
    }
    bool is_list() const { return list_; }
    // The value, or the list's elements.
    const std::vector<Value>& values() const { return values_; }

private:
    std::vector<Value> values_{Value()};
    bool list_ = false;
};

// A placeholder found in SQL text: ":name" at [offset, offset + length).
struct Placeholder {
    size_t offset = 0;
    size_t length = 0;
    std::string name; // without the colon
};

// Finds the :name placeholders outside string literals, quoted identifiers and comments; false,
// with the reason in `why` and none found, at a parameter marker of another kind (?, ?1, @x, $x,
// :1).
bool scan_placeholders(std::string_view sql, std::vector<Placeholder>& found, std::string& why);

// A statement ready to run: the SQL text (PBSELECT translated), its declared arguments and
// where they are used. Preparation problems are kept in error() and reported by Retrieve.
class Statement {
public:
    Statement() = default;
    // `arguments` are the definition's arguments=(…); when empty, a PBSELECT's own ARG(…)
    // declarations stand in for them.
    static Statement from_retrieve(std::string_view retrieve,
                                   std::vector<ArgumentDef> arguments = {});

    const std::string& source() const { return source_; } // the retrieve= text as given
    const std::string& sql() const { return sql_; }       // plain SQL, :name placeholders
    const std::vector<ArgumentDef>& arguments() const { return arguments_; }
    const std::vector<Placeholder>& placeholders() const { return placeholders_; }
    // Per placeholder, the position of its argument in arguments().
    const std::vector<size_t>& placeholder_arguments() const { return placeholder_args_; }
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }

private:
    std::string source_, sql_, error_;
    std::vector<ArgumentDef> arguments_;
    std::vector<Placeholder> placeholders_;
    std::vector<size_t> placeholder_args_;
};

// SQL text with numbered parameters in place of the placeholders, and the value for each.
struct BoundText {
    std::string sql;          // "?1", "?2", … in place of each :name (a list gives several)
    std::vector<Value> binds; // binds[i] goes to parameter i + 1
};

// Expands a statement's placeholders for `values` (given in the order of its arguments):
// every use of one argument binds the same value, a list argument expands to one parameter
// per element, values convert to their argument's declared type. Missing values bind null;
// more values than arguments, or than max_retrieve_arguments, are an error: false, with the
// reason in `why`.
bool bind_text(const Statement& statement, const std::vector<Argument>& values, BoundText& out,
               std::string& why);

// Converts a value to an argument type (string, number, decimal, date, datetime, time, with
// or without "list"); nullopt when it does not convert. An unknown type keeps the value.
std::optional<Value> argument_value(const Value& value, std::string_view type);

} // namespace fenqar::host::sql
