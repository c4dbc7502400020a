// The seam through which report expressions are answered: Describe("Evaluate('...', row)"),
// the value of computed fields read through the GetItem functions, and the type of a
// computed field (its ColType). Until an evaluator is installed every such request answers
// as the runtime does for an expression it cannot evaluate ("!", a null item).
#pragma once

#include "host/datawindow/value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host {

class ReportObject;

class ExpressionEvaluator {
public:
    virtual ~ExpressionEvaluator() = default;
    // Value of `expression` at `row` (1-based) of `report`; nullopt when it cannot be
    // evaluated (a fault in the expression, an unknown name).
    virtual std::optional<Value> evaluate(const ReportObject& report, std::string_view expression,
                                          long row) = 0;
    // Result type of `expression` as ColType names it ("number", "char(20)", "datetime"...);
    // empty when it cannot be told.
    virtual std::string result_type(const ReportObject& report, std::string_view expression) = 0;
};

// The process-wide evaluator (the runtime has one expression language); nullptr when none is
// installed. Installing replaces the previous one.
ExpressionEvaluator* expression_evaluator();
void set_expression_evaluator(std::unique_ptr<ExpressionEvaluator> evaluator);

} // namespace fenqar::host
