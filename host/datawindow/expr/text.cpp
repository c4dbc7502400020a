/*
 * Orders values and decides whether a value counts as true. compare settles nulls first, then the
 * type classes from rank, and looks at the contents only when both classes match; strings go on to
 * compare_text and the rest to three_way. No function here keeps state.
 */
#include "host/datawindow/expr/text.h"

#include "host/datawindow/expr/calendar.h"
#include "host/datawindow/expr/utf8.h"

namespace fenqar::host::expr {

namespace {

// Types that share a number can be compared by content: number with decimal, date with datetime.
int rank(ValueType t) {
    switch (t) {
    case ValueType::boolean:
        return 1;
    case ValueType::number:
    case ValueType::decimal:
        return 2;
    case ValueType::string:
        return 3;
    case ValueType::date:
    case ValueType::datetime:
        return 4;
    case ValueType::time:
        return 5;
    case ValueType::null_type:
        break;
    }
    return 0;
}

template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_text(const std::string& a, const std::string& b) {
    // First ignoring case, then lower case before upper case, then by code point.
    int tie = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = utf8::next(a, i);
        const char32_t cb = utf8::next(b, j);
        if (ca == cb) continue;
        const char32_t la = utf8::to_lower(ca), lb = utf8::to_lower(cb);
        if (la != lb) return la < lb ? -1 : 1;
        // Only the first difference in case is kept, and it decides only if the texts otherwise
        // match: "Ab" against "ab" gives 1, but "Ab" against "abc" gives -1 because the shorter
        // text comes first.
        if (tie == 0) tie = (ca == la) ? -1 : (cb == lb ? 1 : three_way(ca, cb));
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return tie;
}

} // namespace

int compare(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
    const int ra = rank(a.type()), rb = rank(b.type());
    if (ra != rb) return ra < rb ? -1 : 1;
    // With equal ranks, a's type alone picks the branch; b may still be the other type of the
    // pair, hence the separate test on b for dates.
    switch (a.type()) {
    case ValueType::boolean:
        return three_way(a.boolean(), b.boolean());
    case ValueType::number:
    case ValueType::decimal:
        return three_way(a.num(), b.num());
    case ValueType::string:
        return compare_text(a.str(), b.str());
    case ValueType::time:
        return three_way(a.time(), b.time());
    case ValueType::date:
    case ValueType::datetime: {
        const DateTime da = a.type() == ValueType::date ? DateTime{a.date(), Time{}} : a.datetime();
        const DateTime db = b.type() == ValueType::date ? DateTime{b.date(), Time{}} : b.datetime();
        return three_way(da, db);
    }
    case ValueType::null_type:
        break;
    }
    return 0;
}

bool truthy(const Value& v) {
    if (v.is_null()) return false;
    if (v.type() == ValueType::boolean) return v.boolean();
    if (v.is_numeric()) return v.num() != 0;
    return false;
}

} // namespace fenqar::host::expr
