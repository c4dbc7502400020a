/*
 * Maps each function name of the expression language to its enumerator, argument bounds and result
 * type through one constant table. The parser looks a call up by its lower-case name, checks the
 * argument count against the row and keeps only the Fn value in the node. From then on the row is
 * reached by using that value as an index, which works only while row positions equal enumerator
 * values, so a compile-time check ties the two together. The table never changes, so pointers and
 * references into it stay valid for the whole run.
 */
#include "host/datawindow/expr/functions.h"

#include <array>
#include <cstddef>

namespace fenqar::host::expr::detail {

namespace {

// The columns are name, enumerator, fewest arguments, most arguments and result type: "mid" takes
// two or three and gives a string. A new function needs its row at the same position as its
// enumerator. "max" and "min" are also aggregates; the parser takes the one-argument form as the
// aggregate, so these rows serve two arguments.
constexpr auto functions = std::to_array<FunctionInfo>({
    {"if", Fn::if_, 3, 3, ValueType::number},
    {"isnull", Fn::isnull, 1, 1, ValueType::boolean},
    {"isnumber", Fn::isnumber, 1, 1, ValueType::boolean},
    {"isdate", Fn::isdate, 1, 1, ValueType::boolean},
    {"istime", Fn::istime, 1, 1, ValueType::boolean},
    {"string", Fn::string, 1, 2, ValueType::string},
    {"number", Fn::number, 1, 1, ValueType::number},
    {"integer", Fn::integer, 1, 1, ValueType::number},
    {"long", Fn::long_, 1, 1, ValueType::number},
    {"real", Fn::real, 1, 1, ValueType::number},
    {"dec", Fn::dec, 1, 1, ValueType::decimal},
    {"date", Fn::date, 1, 3, ValueType::date},
    {"datetime", Fn::datetime, 1, 2, ValueType::datetime},
    {"time", Fn::time, 1, 4, ValueType::time},
    {"today", Fn::today, 0, 0, ValueType::date},
    {"now", Fn::now, 0, 0, ValueType::time},
    {"year", Fn::year, 1, 1, ValueType::number},
    {"month", Fn::month, 1, 1, ValueType::number},
    {"day", Fn::day, 1, 1, ValueType::number},
    {"hour", Fn::hour, 1, 1, ValueType::number},
    {"minute", Fn::minute, 1, 1, ValueType::number},
    {"second", Fn::second, 1, 1, ValueType::number},
    {"daysafter", Fn::daysafter, 2, 2, ValueType::number},
    {"secondsafter", Fn::secondsafter, 2, 2, ValueType::number},
    {"relativedate", Fn::relativedate, 2, 2, ValueType::date},
    {"relativetime", Fn::relativetime, 2, 2, ValueType::time},
    {"dayname", Fn::dayname, 1, 1, ValueType::string},
    {"daynumber", Fn::daynumber, 1, 1, ValueType::number},
    {"len", Fn::len, 1, 1, ValueType::number},
    {"left", Fn::left, 2, 2, ValueType::string},
    {"right", Fn::right, 2, 2, ValueType::string},
    {"mid", Fn::mid, 2, 3, ValueType::string},
    {"pos", Fn::pos, 2, 3, ValueType::number},
    {"trim", Fn::trim, 1, 1, ValueType::string},
    {"lefttrim", Fn::lefttrim, 1, 1, ValueType::string},
    {"righttrim", Fn::righttrim, 1, 1, ValueType::string},
    {"upper", Fn::upper, 1, 1, ValueType::string},
    {"lower", Fn::lower, 1, 1, ValueType::string},
    {"wordcap", Fn::wordcap, 1, 1, ValueType::string},
    {"replace", Fn::replace, 4, 4, ValueType::string},
    {"fill", Fn::fill, 2, 2, ValueType::string},
    {"space", Fn::space, 1, 1, ValueType::string},
    {"char", Fn::char_, 1, 1, ValueType::string},
    {"asc", Fn::asc, 1, 1, ValueType::number},
    {"match", Fn::match, 2, 2, ValueType::boolean},
    {"abs", Fn::abs, 1, 1, ValueType::number},
    {"round", Fn::round, 2, 2, ValueType::number},
    {"truncate", Fn::truncate, 2, 2, ValueType::number},
    {"ceiling", Fn::ceiling, 1, 1, ValueType::number},
    {"int", Fn::int_, 1, 1, ValueType::number},
    {"mod", Fn::mod, 2, 2, ValueType::number},
    {"max", Fn::max, 2, 2, ValueType::number},
    {"min", Fn::min, 2, 2, ValueType::number},
    {"sign", Fn::sign, 1, 1, ValueType::number},
    {"sqrt", Fn::sqrt, 1, 1, ValueType::number},
    {"log", Fn::log, 1, 1, ValueType::number},
    {"logten", Fn::logten, 1, 1, ValueType::number},
    {"exp", Fn::exp, 1, 1, ValueType::number},
    {"pi", Fn::pi, 1, 1, ValueType::number},
    {"rgb", Fn::rgb, 3, 3, ValueType::number},
    {"getrow", Fn::getrow, 0, 0, ValueType::number},
    {"currentrow", Fn::currentrow, 0, 0, ValueType::number},
    {"rowcount", Fn::rowcount, 0, 0, ValueType::number},
    {"page", Fn::page, 0, 0, ValueType::number},
    {"pagecount", Fn::pagecount, 0, 0, ValueType::number},
    {"describe", Fn::describe, 1, 1, ValueType::string},
    {"lookupdisplay", Fn::lookupdisplay, 1, 1, ValueType::string},
    {"bitmap", Fn::bitmap, 1, 1, ValueType::string},
    {"rowheight", Fn::rowheight, 0, 0, ValueType::number},
});

// Compares each row's enumerator with its index.
constexpr bool in_order() {
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (static_cast<std::size_t>(functions[i].fn) != i) return false;
    // The loop cannot notice enumerators that have no row at the end, so the size is compared too.
    // This relies on rowheight being the last enumerator; one added after it must take its place
    // here.
    return functions.size() == static_cast<std::size_t>(Fn::rowheight) + 1;
}
static_assert(in_order(), "one entry per function, in the order of Fn");

} // namespace

// A plain scan with an exact comparison, so the caller has to lower the case first, as the lexer
// does for identifiers.
const FunctionInfo* function_named(std::string_view name) {
    for (const FunctionInfo& f : functions)
        if (f.name == name) return &f;
    return nullptr;
}

// There is no bounds check: fn must be a real enumerator.
const FunctionInfo& function_of(Fn fn) {
    return functions[static_cast<std::size_t>(fn)];
}

} // namespace fenqar::host::expr::detail
