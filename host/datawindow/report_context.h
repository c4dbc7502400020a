// The report as the expression engine sees it: names, items, aggregate ranges and the hooks
// of the runtime's functions, with the report's compiled expressions and group breaks.
#pragma once

#include "host/datawindow/expr/context.h"
#include "host/datawindow/expr/expression.h"

#include <map>
#include <string>
#include <vector>

namespace fenqar::host {
class ReportObject;
struct Declaration;
} // namespace fenqar::host

namespace fenqar::host::detail {

class ReportContext : public expr::Context {
public:
    explicit ReportContext(const ReportObject& report) : r_(report) {}

    // The compiled form of `text`, kept until the definition changes.
    const expr::Expression& compiled(std::string_view text) const;
    // Forgets compiled expressions and group breaks (the definition changed).
    void clear();
    std::size_t compiled_count() const { return compiled_.size(); }
    // Whether a computed field whose expression does not parse was read since the last reset:
    // what reads it cannot be evaluated either.
    bool take_broken_compute() const {
        const bool was = broken_compute_;
        broken_compute_ = false;
        return was;
    }

    // Group breaks: starts[level - 1] holds the first row of every group of that level.
    const std::vector<std::vector<long>>& group_starts() const;
    expr::RowRange group_range(int level, long row) const;

    // expr::Names
    std::optional<expr::Field> find(std::string_view name) const override;
    std::optional<expr::Field> column(int id) const override;
    // expr::Context
    long row_count() const override;
    Value item(const expr::Field& f, long row) const override;
    expr::RowRange range(expr::Scope scope, int level, long row) const override;
    long current_row() const override;
    std::string describe(std::string_view request) const override;
    std::optional<std::string> lookup_display(const expr::Field& f, long row) const override;
    long row_height(long row) const override;
    const expr::Locale& locale() const override;
    std::optional<uint64_t> data_version() const override;

    // The column object a field stands for: an object shown under a name of its own, else
    // the first object of the column; nullptr when none.
    const Declaration* object_of(const expr::Field& f) const;

private:
    // Names that are neither columns nor objects: retrieval arguments, crosstab functions.
    std::optional<expr::Field> find_other(std::string_view name) const;

    const ReportObject& r_;
    mutable std::map<std::string, expr::Expression, std::less<>> compiled_;
    mutable std::vector<std::vector<long>> group_starts_;
    mutable uint64_t groups_version_ = 0;
    mutable bool computing_groups_ = false; // a group key that asks for groups itself
    mutable int band_level_ = 0;            // group level of the computed field being evaluated
    mutable bool broken_compute_ = false;
};

} // namespace fenqar::host::detail
