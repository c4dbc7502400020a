// What the expression engine asks of the report it evaluates against. The report runtime
// implements it; the engine holds no report state of its own.
#pragma once

#include "host/datawindow/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host::expr {

struct Locale;

// A column (index = column id, from 1) or a computed field (index chosen by the report).
struct Field {
    enum class Kind : uint8_t { column, computed };
    Kind kind = Kind::column;
    int index = 0;
    ValueType type = ValueType::null_type; // the type of a null read outside the rows
    bool operator==(const Field&) const = default;
};

// The rows an aggregate runs over; empty when last < first.
struct RowRange {
    long first = 1;
    long last = 0;
    bool empty() const { return last < first; }
};

// The "for ..." part of an aggregate. none: the aggregate named no range.
enum class Scope : uint8_t { none, all, group, page, crosstab, graph };

// Name resolution, needed to compile an expression against a report's columns.
class Names {
public:
    virtual ~Names() = default;
    // A column or computed field by name; names compare without regard to case.
    virtual std::optional<Field> find(std::string_view name) const = 0;
    // A column by number (#n).
    virtual std::optional<Field> column(int id) const = 0;
};

class Context : public Names {
public:
    virtual long row_count() const = 0;
    // The value of a field at a row in 1..row_count(). A computed field is evaluated by the
    // report (which may call evaluate() again; nesting is bounded by the engine).
    virtual Value item(const Field& f, long row) const = 0;

    // Rows of an aggregate evaluated at `row` (row may be 0: no current row). The default
    // treats every scope as all rows; a report with groups answers `group` with the rows of
    // the level-`level` group holding `row`, and `none` with the range of the band the
    // expression belongs to.
    virtual RowRange range(Scope scope, int level, long row) const;

    // The current row of the report (CurrentRow()); GetRow() is the row being evaluated.
    virtual long current_row() const { return 0; }
    virtual long page(long /*row*/) const { return 1; }
    virtual long page_count() const { return 1; }
    // Describe(...) from inside an expression: the report's answer, "!" when unknown.
    virtual std::string describe(std::string_view /*request*/) const { return "!"; }
    // LookUpDisplay(column): the display value of the code-table entry for the stored value;
    // the default is the stored value's text.
    virtual std::optional<std::string> lookup_display(const Field& f, long row) const;
    // Bitmap(name): the picture file name the expression names.
    virtual std::string bitmap(std::string_view name) const { return std::string(name); }
    // RowHeight(): height of the detail band at `row` in report units.
    virtual long row_height(long /*row*/) const { return 0; }
    // Today() and Now().
    virtual DateTime now() const;
    virtual const Locale& locale() const;
    // A number that changes whenever anything an aggregate reads changes (data, sort, filter,
    // groups). When present, aggregate results are kept and reused while it stays the same;
    // without it every evaluation recomputes them.
    virtual std::optional<uint64_t> data_version() const { return std::nullopt; }
};

} // namespace fenqar::host::expr
