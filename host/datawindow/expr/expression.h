// Report expressions: compiled once, evaluated per row.
//
//   auto e = expr::compile("if(salary > 1000, 'high', 'low')", &report);
//   auto r = expr::evaluate(e, report, row);   // r.value, or r.status on failure
//
// Nothing here throws; failures are statuses, and Describe answers "!" for them.
#pragma once

#include "host/datawindow/expr/context.h"
#include "host/datawindow/value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host::expr {

enum class Status : uint8_t {
    ok,
    syntax_error,     // the text does not parse
    unknown_name,     // a name that is no column or computed field
    unknown_function, // a call of a function the runtime does not have
    wrong_arguments,  // a function called with the wrong number of arguments
    type_mismatch,    // an operator or function given values of types it does not take
    division_by_zero, // also Mod(x, 0)
    domain_error,     // Sqrt(-1), Log(0) and the like
    too_complex,      // nesting or work beyond the engine's bounds
    too_large,        // a result text beyond the engine's bound
    empty,            // the text holds no expression
};

const char* status_name(Status s);

namespace detail {
struct Program;
}

class Expression {
public:
    Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    bool valid() const;
    Status status() const;
    // Byte offset in the text where compiling failed.
    std::size_t error_offset() const;
    const std::string& text() const;
    // Whether any aggregate occurs (a report may then keep the result per range).
    bool has_aggregate() const;

private:
    friend Expression compile(std::string_view, const Names*);
    friend const detail::Program* program_of(const Expression&);
    std::unique_ptr<detail::Program> p_;
};

// Parses the text and resolves names through `names`. Without `names`, names are resolved
// through the context at each evaluation (slower; for one-off requests).
Expression compile(std::string_view text, const Names* names = nullptr);

struct Evaluation {
    Status status = Status::ok;
    Value value;
    bool ok() const { return status == Status::ok; }
};

// Evaluates at `row` (1..row_count(), or 0 for no row: column references are null, aggregates
// over all rows still answer).
Evaluation evaluate(const Expression& e, const Context& ctx, long row);

// Compiles and evaluates one text: what Describe("Evaluate('expr', row)") does.
Evaluation evaluate_text(std::string_view text, const Context& ctx, long row);

// The answer Describe gives for an evaluation: the value's default text, or "!".
std::string describe_answer(const Evaluation& ev, const Locale& loc);

// A Describe request of the form Evaluate('expr', row): the name in any letter case, blanks
// anywhere between the parts, the expression in '...' or "...", where ~' (or ~") stands for
// the enclosing quote character. Nothing when the text is no such request.
struct EvaluateRequest {
    std::string expression;
    long row = 0;
};
// `s` is a whole Describe request, "Evaluate('expression', row)"; nullopt when it is not one.
std::optional<EvaluateRequest> parse_evaluate_request(std::string_view s);

} // namespace fenqar::host::expr
