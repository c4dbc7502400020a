// The report functions of the expression language: one table, in the order of Fn, that the
// parser checks calls against and the evaluator takes result types from.
#pragma once

#include "host/datawindow/expr/program.h"

#include <string_view>

namespace fenqar::host::expr::detail {

struct FunctionInfo {
    std::string_view name; // lower case
    Fn fn;
    int min_args, max_args;
    ValueType result; // also the type of the null a null argument gives
};

// The function of that lower-case name; nullptr when the language has none.
const FunctionInfo* function_named(std::string_view name);
const FunctionInfo& function_of(Fn fn);

} // namespace fenqar::host::expr::detail
