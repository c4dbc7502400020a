// A small report for the expression tests: named typed columns, rows of values, computed
// fields compiled against the report, one group level by a column, and fixed hooks.
#pragma once

#include "host/datawindow/expr/expression.h"
#include "host/datawindow/expr/locale.h"
#include "host/datawindow/expr/utf8.h"

#include <map>
#include <string>
#include <vector>

namespace fenqar::host::expr::test {

// The evaluator reaches the data only through the overridden Context hooks. The fields are public
// so that a test can alter the report between evaluations; whoever changes rows must also raise
// version, or kept aggregate results stay in use.
class FakeReport : public Context {
public:
    struct Column {
        std::string name;
        ValueType type;
    };

    std::vector<Column> columns;
    // Every row needs a cell for each entry of columns, in the same order, since item() finds a
    // cell by column position.
    std::vector<std::vector<Value>> rows;
    std::vector<std::pair<std::string, Expression>> computed;
    int group_column = 0; // 1-based column whose changes begin a level-1 group; 0 for none
    long current = 0;
    std::map<std::string, std::string> describes;
    std::map<std::string, std::string> code_table; // stored text -> display text
    Locale loc;
    uint64_t version = 1;
    bool versioned = true;
    // Mutable because item() is const and still has to count its calls.
    mutable long item_reads = 0;

    void add_computed(const std::string& name, const std::string& text) {
        // The name goes in before its text is compiled, so find() can resolve it even inside its
        // own formula. That is what lets a self-referring field compile.
        computed.emplace_back(name, Expression{});
        computed.back().second = compile(text, this);
    }

    std::optional<Field> find(std::string_view name) const override {
        const std::string n = utf8::lower(name);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (utf8::lower(columns[i].name) == n)
                return Field{Field::Kind::column, static_cast<int>(i) + 1, columns[i].type};
        // Columns are searched first and win over a computed field of the same name. A computed
        // index starts at 0, unlike the 1-based column index, and the type is reported as number
        // whatever the formula yields.
        for (std::size_t i = 0; i < computed.size(); ++i)
            if (utf8::lower(computed[i].first) == n)
                return Field{Field::Kind::computed, static_cast<int>(i), ValueType::number};
        return std::nullopt;
    }
    std::optional<Field> column(int id) const override {
        if (id < 1 || id > static_cast<int>(columns.size())) return std::nullopt;
        return Field{Field::Kind::column, id, columns[static_cast<std::size_t>(id) - 1].type};
    }
    long row_count() const override { return static_cast<long>(rows.size()); }
    // The row must lie within 1 to row_count() for a column, as the cell is indexed directly. A
    // computed field is evaluated on the same row, which calls back into this method for its
    // inputs, so those reads are counted too.
    Value item(const Field& f, long row) const override {
        ++item_reads;
        if (f.kind == Field::Kind::computed) {
            const auto& e = computed[static_cast<std::size_t>(f.index)].second;
            return evaluate(e, *this, row).value;
        }
        return rows[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(f.index) - 1];
    }
    // A group is an unbroken run of equal keys around the row. From row 4 the start moves back to
    // 3, where the region differs from row 2, and the end moves on to 5.
    RowRange range(Scope scope, int level, long row) const override {
        if (scope != Scope::group || group_column == 0 || level != 1)
            return Context::range(scope, level, row);
        // First greater than last marks an empty range.
        if (row < 1 || row > row_count()) return RowRange{1, 0};
        auto key = [&](long r) {
            return rows[static_cast<std::size_t>(r) - 1]
                       [static_cast<std::size_t>(group_column) - 1];
        };
        long first = row, last = row;
        // The bound is tested before the key, so key() isn't asked for a row outside the report.
        while (first > 1 && key(first - 1) == key(row))
            --first;
        while (last < row_count() && key(last + 1) == key(row))
            ++last;
        return RowRange{first, last};
    }
    long current_row() const override { return current; }
    long page(long) const override { return 1; }
    std::string describe(std::string_view request) const override {
        auto it = describes.find(utf8::lower(request));
        return it == describes.end() ? "!" : it->second;
    }
    // A null cell has no display text, and a value without a table entry is left to the base
    // class.
    std::optional<std::string> lookup_display(const Field& f, long row) const override {
        const Value v = item(f, row);
        if (v.is_null()) return std::nullopt;
        auto it = code_table.find(v.type() == ValueType::string ? v.str() : "");
        if (it != code_table.end()) return it->second;
        return Context::lookup_display(f, row);
    }
    std::string bitmap(std::string_view name) const override { return "pics/" + std::string(name); }
    long row_height(long row) const override { return row < 1 ? 0 : 60 + row; }
    DateTime now() const override { return DateTime{Date{2024, 1, 15}, Time{13, 5, 9, 0}}; }
    const Locale& locale() const override { return loc; }
    // The absence of a version tells the evaluator that it can't detect changes.
    std::optional<uint64_t> data_version() const override {
        if (!versioned) return std::nullopt;
        return version;
    }
};

} // namespace fenqar::host::expr::test
