// Find, sort, filter and groups of the report's rows.
#include "host/base/text.h"
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_context.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/scan.h"

#include <algorithm>
#include <numeric>

namespace fenqar::host {

using detail::text_of;

namespace {

// Searches, orders, filters and groups rows by evaluating expressions on them. set_sort and
// set_filter only check their criteria and store them in the table declaration; sort and filter
// read them from there, so nothing moves until those are called. Both change rows_ and call
// touch() afterwards, and both leave the rows as they were when an expression fails. Group starts
// follow the row order, so group_calc belongs after them.
struct SortKey {
    std::string expression;
    bool descending = false;
};

bool blank(char c) {
    return base::white_space.find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    return base::trim(s, base::white_space);
}

// "name A, #2 D, expression": keys split at commas outside quotes and parentheses, each
// optionally followed by a blank and A or D.
std::vector<SortKey> parse_sort(std::string_view s) {
    std::vector<SortKey> keys;
    for (const std::string& key : detail::split_outside(s, ",", base::white_space)) {
        std::string_view item = key;
        SortKey k;
        // "#2 D" has a blank before its last letter and becomes "#2", descending. A key without
        // such an ending stays whole and sorts ascending.
        if (item.size() > 2 && blank(item[item.size() - 2])) {
            const char order = static_cast<char>(item.back() | 0x20);
            if (order == 'a' || order == 'd') {
                k.descending = order == 'd';
                item = trim(item.substr(0, item.size() - 1));
            }
        }
        k.expression = std::string(item);
        keys.push_back(std::move(k));
    }
    return keys;
}

} // namespace

long ReportObject::find(std::string_view expression, long start, long end) const {
    if (!has_definition_) return -1;
    const expr::Expression& e = context_->compiled(expression);
    if (!e.valid()) return -1;
    const long count = row_count();
    if (count == 0) return 0;
    // A start above end searches upwards through the rows. With 10 rows, 20 to 1 runs from 10 down
    // to 1, and 0 to 99 runs from 1 to 10; a range wholly past the last row finds nothing and
    // gives 0.
    const bool backwards = start > end;
    long from = backwards ? std::min(start, count) : std::max(start, 1L);
    long to = backwards ? std::max(end, 1L) : std::min(end, count);
    for (long r = from; backwards ? r >= to : r <= to; r += backwards ? -1 : 1) {
        expr::Evaluation ev = evaluate(expression, r);
        // One row that cannot be evaluated ends the search, even if a later row would match.
        if (!ev.ok()) return -1;
        if (expr::truthy(ev.value)) return r;
    }
    return 0;
}

int ReportObject::set_sort(std::string_view criteria) {
    if (!has_definition_) return -1;
    // Every key is checked before anything is stored, so a bad one leaves the old criteria in
    // force. Empty criteria pass, and sort then does nothing.
    for (const SortKey& k : parse_sort(criteria))
        if (!context_->compiled(k.expression).valid()) return -1;
    declaration_for_update("table").set("sort", SyntaxValue::quoted(std::string(trim(criteria))));
    return 1;
}

int ReportObject::sort() {
    if (!has_definition_) return -1;
    const Declaration* table = declaration("table");
    const std::vector<SortKey> keys = parse_sort(table ? text_of(table->find("sort")) : "");
    if (keys.empty()) return 1;
    const long count = row_count();
    // Keys are evaluated once per row before any row moves, so a failure can still return with
    // rows_ intact.
    std::vector<std::vector<Value>> values(static_cast<std::size_t>(count));
    for (long r = 1; r <= count; ++r) {
        auto& row = values[static_cast<std::size_t>(r) - 1];
        for (const SortKey& k : keys) {
            expr::Evaluation ev = evaluate(k.expression, r);
            if (!ev.ok()) return -1;
            row.push_back(std::move(ev.value));
        }
    }
    std::vector<std::size_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Later keys decide only ties, and full ties keep their order. With keys "a A, b D", rows
    // (2,50), (1,10), (2,90) give the order 1, 2, 0, that is (1,10), (2,90), (2,50).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            int c = expr::compare(values[a][k], values[b][k]);
            if (c != 0) return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::vector<Value>> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(rows_[i]));
    rows_ = std::move(sorted);
    touch();
    return 1;
}

int ReportObject::set_filter(std::string_view expression) {
    if (!has_definition_) return -1;
    std::string_view e = trim(expression);
    if (!e.empty() && !context_->compiled(e).valid()) return -1;
    declaration_for_update("table").set("filter", SyntaxValue::quoted(std::string(e)));
    return 1;
}

int ReportObject::filter() {
    if (!has_definition_) return -1;
    const Declaration* table = declaration("table");
    const std::string e = table ? text_of(table->find("filter")) : "";
    // Every row of both buffers is tested, those in view first.
    std::vector<std::vector<Value>> saved_rows = rows_, saved_filtered = filtered_;
    for (auto& r : filtered_)
        rows_.push_back(std::move(r));
    filtered_.clear();
    // The rejoined rows are announced before evaluation, which addresses them by row number.
    touch();
    if (!trim(e).empty()) {
        std::vector<char> keep(rows_.size(), 0);
        for (long r = 1; r <= row_count(); ++r) {
            expr::Evaluation ev = evaluate(e, r);
            if (!ev.ok()) {
                rows_ = std::move(saved_rows);
                filtered_ = std::move(saved_filtered);
                touch();
                return -1;
            }
            keep[static_cast<std::size_t>(r) - 1] = expr::truthy(ev.value);
        }
        // Both buffers keep their relative order: with A, B in view and C filtered, a filter
        // passing B and C leaves B, C in view and A filtered.
        std::vector<std::vector<Value>> pass;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            (keep[i] ? pass : filtered_).push_back(std::move(rows_[i]));
        rows_ = std::move(pass);
        touch();
    }
    if (rows_.empty())
        current_row_ = 0;
    else
        current_row_ = std::clamp(current_row_, 1L, row_count());
    return 1;
}

int ReportObject::group_levels() const {
    // A negative group_levels_ means not counted yet.
    if (group_levels_ >= 0) return group_levels_;
    int levels = 0;
    while (group(levels + 1))
        ++levels;
    return group_levels_ = levels;
}

int ReportObject::group_calc() {
    touch();
    context_->group_starts();
    return 1;
}

long ReportObject::find_group_change(long row, int level) const {
    if (level < 1 || level > group_levels() || row < 1) return -1;
    if (row > row_count()) return 0;
    const auto& all = context_->group_starts();
    if (static_cast<std::size_t>(level) > all.size()) return -1;
    const auto& starts = all[static_cast<std::size_t>(level) - 1];
    // Starts must be ascending for this search. With starts 1, 4, 9, row 4 gives 4, row 5 gives 9
    // and row 10 gives 0.
    auto it = std::lower_bound(starts.begin(), starts.end(), row);
    return it == starts.end() ? 0 : *it;
}

} // namespace fenqar::host
