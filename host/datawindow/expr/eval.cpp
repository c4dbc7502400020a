// Evaluation of compiled expressions against a report context.
#include "host/datawindow/expr/calendar.h"
#include "host/datawindow/expr/format.h"
#include "host/datawindow/expr/functions.h"
#include "host/datawindow/expr/locale.h"
#include "host/datawindow/expr/match.h"
#include "host/datawindow/expr/program.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/expr/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace fenqar::host::expr {

// One answer for every scope, level and row: rows 1 to row_count(). With no rows this is {1, 0},
// which RowRange::empty() reports as empty, so aggregates over a report without data take their
// empty path.
RowRange Context::range(Scope /*scope*/, int /*level*/, long /*row*/) const {
    return RowRange{1, row_count()};
}

// Reads the stored value through item(), so `row` must already lie in 1..row_count(); the
// lookupdisplay branch of Evaluator::call() checks that first. A null value gives no text, which
// the same branch turns into a null string.
std::optional<std::string> Context::lookup_display(const Field& f, long row) const {
    const Value v = item(f, row);
    if (v.is_null()) return std::nullopt;
    return default_text(v, locale());
}

DateTime Context::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's own tm, so threads that evaluate at the same time do not
    // share a result buffer.
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so both are shifted. A leap second can arrive
    // as 60 and is held at 59. The last field is 0 because time_t is read in whole seconds.
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
                    Time{tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0}};
}

const Locale& Context::locale() const {
    return default_locale();
}

// Gives the code in this file access to the compiled program inside an Expression. The result is
// null when the expression holds no program, which evaluate() reports as Status::empty. The
// Expression still owns the program.
const detail::Program* program_of(const Expression& e) {
    return e.p_.get();
}

namespace {

using detail::Agg;
using detail::CaseArm;
using detail::Fn;
using detail::Node;
using detail::Op;
using detail::Program;

// Bounds on work: evaluations nested through computed fields, node visits per evaluation,
// and the length of a result text.
constexpr int max_nested = 24;
// Counts calls of Evaluator::eval(), not rows: an aggregate whose argument has 3 nodes uses 3
// steps per row. Each evaluate() call builds its own Evaluator, so a nested evaluation starts
// again from 0.
constexpr long max_steps = 20'000'000;
// In bytes, as it is compared with std::string::size(). need_count() also uses it as the largest
// character count, which bounds the work of fill() and space() before they build anything.
constexpr std::size_t max_string = 1u << 20;
constexpr long max_match_steps = 1'000'000;
constexpr std::size_t max_cache_entries = 100'000;

// Evaluations nest by going out through Context::item() and back into evaluate(), with no argument
// that could carry the depth. A per-thread counter follows that path without mixing up threads.
thread_local int t_nested = 0;
// Set when a nested evaluation hit the nesting bound (a computed field that refers to itself):
// the report reads such a field as null, so the outermost evaluation fails in its place.
thread_local bool t_exhausted = false;

double fix15(double v) {
    // Reads the value to 15 significant digits, as the runtime's decimal arithmetic would
    // show it, so that 2.675 rounds up and 1.15 does not truncate to 1.14.
    char buf[40];
    // 15 digits with sign, point and exponent fit easily in 40 characters. Going through text
    // drops the binary noise in the last digits: 114.99999999999999 prints as 115 and is read back
    // as exactly 115.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

double pow10i(int n) {
    return std::pow(10.0, n);
}

// Rounds halves away from zero at n decimals; a negative n rounds to tens, hundreds and so on. For
// 1.005 and n = 2 the product is 100.49999999999999, fix15 makes it 100.5, floor(101.0) gives 101,
// and the result is 1.01.
double round_decimal(double x, int n) {
    const double p = pow10i(n);
    const double s = fix15(x * p);
    // Negative values are mirrored so that both signs round alike: -2.5 becomes -floor(3.0) = -3,
    // where floor(s + 0.5) alone would give -2.
    const double r = s < 0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5);
    return r / p;
}

// Cuts toward zero at n decimals, after the same cleaning as in round_decimal(). With 1.15 and n =
// 2 the product is 114.99999999999999; without fix15 it would be cut to 114.
double truncate_decimal(double x, int n) {
    const double p = pow10i(n);
    return std::trunc(fix15(x * p)) / p;
}

bool is_number(const Value& v) {
    return v.is_numeric();
}
bool is_string(const Value& v) {
    return v.type() == ValueType::string;
}

// Takes the date part of a date or datetime. On other types it returns false, leaves `d` untouched
// and sets no status, so callers can try another reading before they fail.
bool as_date(const Value& v, Date& d) {
    if (v.type() == ValueType::date) {
        d = v.date();
        return true;
    }
    if (v.type() == ValueType::datetime) {
        d = v.datetime().date;
        return true;
    }
    return false;
}

// The counterpart of as_date() for the time part. A plain date is refused and `t` keeps the value
// it had, which secondsafter relies on.
bool as_time(const Value& v, Time& t) {
    if (v.type() == ValueType::time) {
        t = v.time();
        return true;
    }
    if (v.type() == ValueType::datetime) {
        t = v.datetime().time;
        return true;
    }
    return false;
}

// Walks the node tree for one evaluation. Its bool methods share one convention: true means `out`
// holds the result, false means fail() has recorded why and the caller must return false at once
// without using `out`. It keeps references to the program and the context, so both must outlive
// it.
class Evaluator {
public:
    Evaluator(const Program& p, const Context& c) : prog_(p), ctx_(c) {}

    // Stays ok until the first failure; evaluate() reads it only after eval() has returned false.
    Status status = Status::ok;

    // Evaluates one node at `row`, recursing into its children. A row of 0 is allowed and means no
    // current row: fields then read as null, while literals and most functions still work.
    bool eval(const Node& n, long row, Value& out) {
        if (++steps_ > max_steps) return fail(Status::too_complex);
        switch (n.op) {
        case Op::literal:
            out = n.literal;
            return true;
        case Op::name:
            return name(n, row, out);
        case Op::neg:
        case Op::plus: {
            if (!eval(*n.kids[0], row, out)) return false;
            // A null operand gives a null number whatever its own type was, so the type check
            // below applies to real values only.
            if (out.is_null()) {
                out = Value::null(ValueType::number);
                return true;
            }
            if (!is_number(out)) return fail(Status::type_mismatch);
            // The operand's type is passed on, so a negated decimal stays decimal. Unary plus
            // leaves the value as it is, but has still required it to be a number.
            if (n.op == Op::neg) out = Value(-out.num(), out.type());
            return true;
        }
        case Op::not_: {
            if (!eval(*n.kids[0], row, out)) return false;
            if (out.is_null()) {
                out = Value::null(ValueType::boolean);
                return true;
            }
            bool b = false;
            if (!boolean(out, b)) return false;
            out = Value(!b);
            return true;
        }
        case Op::and_:
        case Op::or_:
            return logic(n, row, out);
        case Op::pow:
        case Op::mul:
        case Op::div:
        case Op::add:
        case Op::sub:
            return arithmetic(n, row, out);
        case Op::eq:
        case Op::ne:
        case Op::lt:
        case Op::gt:
        case Op::le:
        case Op::ge: {
            Value a, b;
            // Both sides are evaluated before relate() looks for nulls, so an error on the right
            // is reported even when the left side is null.
            if (!eval(*n.kids[0], row, a) || !eval(*n.kids[1], row, b)) return false;
            return relate(n.op, a, b, out);
        }
        case Op::call:
            return call(n, row, out);
        case Op::aggregate:
            return aggregate(n, row, out);
        case Op::case_:
            return case_of(n, row, out);
        }
        return fail(Status::syntax_error);
    }

private:
    const Program& prog_;
    const Context& ctx_;
    long steps_ = 0;

    // The first failure wins: as callers unwind, a later call cannot replace the original cause.
    // It returns false so that callers can write `return fail(...)`.
    bool fail(Status s) {
        if (status == Status::ok) status = s;
        return false;
    }

    // Truth value of a non-null value: a boolean as it is, a number as true when it is not 0.
    // Strings and dates are a type mismatch. Callers must handle null first, since each operator
    // gives null its own meaning.
    bool boolean(const Value& v, bool& b) {
        if (v.type() == ValueType::boolean) {
            b = v.boolean();
            return true;
        }
        if (is_number(v)) {
            b = v.num() != 0;
            return true;
        }
        return fail(Status::type_mismatch);
    }

    // Finds the field a name node stands for. A node resolved at compile time carries its field;
    // otherwise the context is asked now, and an unknown name fails only when evaluation reaches
    // it.
    bool field_of(const Node& n, Field& f) {
        if (n.resolved) {
            f = n.field;
            return true;
        }
        std::optional<Field> r;
        // A leading '#' selects a column by number, so "#3" asks for column 3. atoi gives 0 when
        // no digits follow, and column ids start from 1.
        if (!n.name.empty() && n.name[0] == '#')
            r = ctx_.column(std::atoi(n.name.c_str() + 1));
        else
            r = ctx_.find(n.name);
        if (!r) return fail(Status::unknown_name);
        f = *r;
        return true;
    }

    bool name(const Node& n, long row, Value& out) {
        Field f;
        if (!field_of(n, f)) return false;
        // The offset reaches a neighbouring row: offset -1 at row 5 reads row 4. At row 1 it gives
        // 0, outside the data, so the result is a null of the field's type, not an error.
        const long r = row + n.offset;
        // `row` is tested as well as `r`, because without a current row an offset of 1 would
        // otherwise turn row 0 into row 1 and read real data.
        if (row < 1 || r < 1 || r > ctx_.row_count()) {
            out = Value::null(f.type);
            return true;
        }
        out = ctx_.item(f, r);
        // item() may have evaluated a computed field that hit the nesting bound and came back as
        // null. Stopping here keeps that null from being used as data and ends the remaining work
        // early.
        if (t_exhausted) return fail(Status::too_complex);
        return true;
    }

    // Three-valued and/or. A deciding left side (false for and, true for or) ends the evaluation,
    // so the right side is not run and its errors do not appear. A null left side decides nothing
    // yet.
    bool logic(const Node& n, long row, Value& out) {
        const bool is_and = n.op == Op::and_;
        Value a;
        if (!eval(*n.kids[0], row, a)) return false;
        bool ba = false;
        if (!a.is_null()) {
            if (!boolean(a, ba)) return false;
            if (is_and && !ba) {
                out = Value(false);
                return true;
            }
            if (!is_and && ba) {
                out = Value(true);
                return true;
            }
        }
        Value b;
        if (!eval(*n.kids[1], row, b)) return false;
        bool bb = false;
        if (!b.is_null() && !boolean(b, bb)) return false;
        // The right side can decide even when the left is null: null and false is false, null or
        // true is true. Other combinations with a null, such as true and null, give null.
        if (!b.is_null() && is_and && !bb) {
            out = Value(false);
        } else if (!b.is_null() && !is_and && bb) {
            out = Value(true);
        } else if (a.is_null() || b.is_null()) {
            out = Value::null(ValueType::boolean);
        } else {
            out = Value(is_and ? (ba && bb) : (ba || bb));
        }
        return true;
    }

    bool arithmetic(const Node& n, long row, Value& out) {
        Value a, b;
        if (!eval(*n.kids[0], row, a) || !eval(*n.kids[1], row, b)) return false;
        // One string operand is enough to turn + into joining. This test must come before the
        // numeric type check below, which would reject the string.
        if (n.op == Op::add && (is_string(a) || is_string(b))) {
            // A number joins a string as its text: the painter's own page field reads
            // 'Page ' + page() + ' of ' + pageCount().
            if (!a.is_null() && is_number(a)) a = Value(default_text(a, ctx_.locale()));
            if (!b.is_null() && is_number(b)) b = Value(default_text(b, ctx_.locale()));
            // After the number conversion a non-null operand must be a string, so joining a date
            // or boolean to text is a mismatch. A null on either side makes the whole text null.
            if ((!a.is_null() && !is_string(a)) || (!b.is_null() && !is_string(b)))
                return fail(Status::type_mismatch);
            if (a.is_null() || b.is_null()) {
                out = Value::null(ValueType::string);
                return true;
            }
            // Checked before the new string is allocated. Each join is bounded separately, so
            // repeated joins in one expression cannot build up a longer text.
            if (a.str().size() + b.str().size() > max_string) return fail(Status::too_large);
            std::string s;
            s.reserve(a.str().size() + b.str().size());
            s += a.str();
            s += b.str();
            out = Value(std::move(s));
            return true;
        }
        if ((!a.is_null() && !is_number(a)) || (!b.is_null() && !is_number(b)))
            return fail(Status::type_mismatch);
        if (a.is_null() || b.is_null()) {
            out = Value::null(ValueType::number);
            return true;
        }
        const double x = a.num(), y = b.num();
        double r = 0;
        switch (n.op) {
        case Op::add:
            r = x + y;
            break;
        case Op::sub:
            r = x - y;
            break;
        case Op::mul:
            r = x * y;
            break;
        case Op::div:
            // Tested apart from the finite check below so that the caller gets division_by_zero
            // and not the more general domain_error.
            if (y == 0) return fail(Status::division_by_zero);
            r = x / y;
            break;
        default:
            r = std::pow(x, y);
            break;
        }
        // Catches overflow and undefined powers: a negative base with a fractional exponent gives
        // NaN, and 0 to the power -1 gives infinity.
        if (!std::isfinite(r)) return fail(Status::domain_error);
        // One decimal operand makes the result decimal. The arithmetic itself is done in double
        // either way.
        const bool dec = a.type() == ValueType::decimal || b.type() == ValueType::decimal;
        out = Value(r, dec ? ValueType::decimal : ValueType::number);
        return true;
    }

    // Three-way comparison of two non-null values; false when they do not compare.
    bool order(const Value& a, const Value& b, int& c) {
        // Pairs that may be compared: numbers of either numeric type, strings, date or datetime in
        // any mix, times, and booleans. A time against a datetime is refused. compare() is called
        // only for these pairs.
        const bool both_num = is_number(a) && is_number(b);
        const bool both_str = is_string(a) && is_string(b);
        const bool dates = (a.type() == ValueType::date || a.type() == ValueType::datetime) &&
                           (b.type() == ValueType::date || b.type() == ValueType::datetime);
        const bool times = a.type() == ValueType::time && b.type() == ValueType::time;
        const bool bools = a.type() == ValueType::boolean && b.type() == ValueType::boolean;
        if (!both_num && !both_str && !dates && !times && !bools)
            return fail(Status::type_mismatch);
        c = compare(a, b);
        return true;
    }

    bool relate(Op op, const Value& a, const Value& b, Value& out) {
        // A comparison with null is null, not false, so even null = null is not true. The check
        // comes before order(), so a null beside a value of another type is no mismatch.
        if (a.is_null() || b.is_null()) {
            out = Value::null(ValueType::boolean);
            return true;
        }
        int c = 0;
        if (!order(a, b, c)) return false;
        // For strings, equality and inequality go by the exact bytes, replacing the answer of
        // compare(); the ordering operators keep what compare() says.
        if (is_string(a) && (op == Op::eq || op == Op::ne)) c = a.str() == b.str() ? 0 : 1;
        bool r = false;
        switch (op) {
        case Op::eq:
            r = c == 0;
            break;
        case Op::ne:
            r = c != 0;
            break;
        case Op::lt:
            r = c < 0;
            break;
        case Op::gt:
            r = c > 0;
            break;
        case Op::le:
            r = c <= 0;
            break;
        default:
            r = c >= 0;
            break;
        }
        out = Value(r);
        return true;
    }

    // Tests the arms in order and stops at the first hit; values of later arms are not evaluated.
    // A null subject matches no arm and goes straight to the else part, and without an else part
    // the result is an untyped null.
    bool case_of(const Node& n, long row, Value& out) {
        Value s;
        if (!eval(*n.kids[0], row, s)) return false;
        if (!s.is_null()) {
            for (std::size_t k = 0; k < n.arms.size(); ++k) {
                const CaseArm& arm = n.arms[k];
                bool hit = false;
                Value v, w, t;
                if (arm.kind == CaseArm::Kind::values) {
                    if (!eval(*arm.values[0], row, v)) return false;
                    if (!relate(Op::eq, s, v, t)) return false;
                    hit = !t.is_null() && t.boolean();
                } else if (arm.kind == CaseArm::Kind::range) {
                    if (!eval(*arm.values[0], row, v) || !eval(*arm.values[1], row, w))
                        return false;
                    Value lo, hi;
                    if (!relate(Op::ge, s, v, lo) || !relate(Op::le, s, w, hi)) return false;
                    // Both bounds are inclusive: a range of 1 to 5 matches 5. A null bound makes
                    // its comparison null, which counts as no match.
                    hit = !lo.is_null() && lo.boolean() && !hi.is_null() && hi.boolean();
                } else {
                    if (!eval(*arm.values[0], row, v)) return false;
                    if (!relate(arm.cmp, s, v, t)) return false;
                    hit = !t.is_null() && t.boolean();
                }
                if (!hit) continue;
                std::size_t r = k;
                // An arm without a result shares that of the next arm that has one. If arms 0 and
                // 1 list the values 1 and 2 and only arm 1 has a result, a subject of 1 hits arm 0
                // and uses the result of arm 1.
                while (r < n.arms.size() && !n.arms[r].result)
                    ++r;
                if (r < n.arms.size()) return eval(*n.arms[r].result, row, out);
            }
        }
        if (n.kids.size() > 1) return eval(*n.kids[1], row, out);
        out = Value();
        return true;
    }

    // ---- aggregates -------------------------------------------------------------------------

    using Entry = detail::AggregateCache::Entry;

    // Splits an aggregate into work that depends only on the range, done by compute() and kept in
    // an Entry, and a small step that depends on `row`. With a data version, the Entry is kept in
    // the program's cache, so later rows with the same range skip the scan.
    bool aggregate(const Node& n, long row, Value& out) {
        RowRange rr = ctx_.range(n.scope, n.level, row);
        const long count = ctx_.row_count();
        // The report's range is cut to the rows that exist, so the loops in compute() never ask
        // for a row outside 1..row_count(). The cut range is also what goes into the cache key.
        rr.first = std::max(rr.first, 1L);
        rr.last = std::min(rr.last, count);
        const bool cumulative = n.agg == Agg::cumulativesum || n.agg == Agg::cumulativepercent;

        Entry local;
        const Entry* e = nullptr;
        detail::AggregateCache& cache = prog_.cache;
        const auto version = ctx_.data_version();
        // `row` is left out of the key because it does not change the Entry. The range is in it,
        // so two groups of the same aggregate get separate entries.
        const auto key = std::make_tuple(n.id, rr.first, rr.last);
        if (version) {
            // The cache holds results for one context and one data version at a time; a change of
            // either empties it. The size limit also empties it completely, and is tested before
            // the lookup, not after an insertion.
            if (cache.ctx != &ctx_ || cache.version != *version ||
                cache.entries.size() > max_cache_entries) {
                cache.entries.clear();
                cache.ctx = &ctx_;
                cache.version = *version;
            }
            auto it = cache.entries.find(key);
            if (it != cache.entries.end()) e = &it->second;
        }
        if (!e) {
            // A failed computation returns before anything is stored, so it is tried again at the
            // next evaluation.
            if (!compute(n, rr, cumulative, local)) return false;
            if (version)
                e = &cache.entries.emplace(key, std::move(local)).first->second;
            else
                e = &local;
        }

        switch (n.agg) {
        case Agg::cumulativesum:
        case Agg::cumulativepercent: {
            // Rows outside the range, including row 0, have no running value. This check also
            // keeps the index below inside `prefix`, which has one entry per row of the range.
            if (row < rr.first || row > rr.last || rr.empty()) {
                out = Value::null(ValueType::number);
                return true;
            }
            const double run = e->prefix[static_cast<std::size_t>(row - rr.first)];
            if (n.agg == Agg::cumulativesum) {
                out = Value(run);
                return true;
            }
            // The last running sum is the total of the range. For the values 5, null, 7 the prefix
            // is 5, 5, 12, so row 2 gives 5/12. A total of 0 gives null and not a division error.
            const double total = e->prefix.back();
            out = total == 0 ? Value::null(ValueType::number) : Value(run / total);
            return true;
        }
        case Agg::percent: {
            Value v;
            if (row < 1 || row > count) {
                out = Value::null(ValueType::number);
                return true;
            }
            // percent needs the argument a second time, now at the current row. The result is a
            // fraction: 5 out of a total of 20 gives 0.25.
            if (!eval(*n.kids[0], row, v)) return false;
            if (v.is_null() || e->total.is_null() || e->total.num() == 0) {
                out = Value::null(ValueType::number);
                return true;
            }
            if (!is_number(v)) return fail(Status::type_mismatch);
            out = Value(v.num() / e->total.num());
            return true;
        }
        default:
            out = e->total;
            return true;
        }
    }

    // Orders distinct keys value by value, the first difference deciding, with the shorter key
    // first when one is a prefix of the other. std::set treats two keys as equal when neither is
    // less than the other.
    struct KeyLess {
        bool operator()(const std::vector<Value>& a, const std::vector<Value>& b) const {
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const int c = compare(a[i], b[i]);
                if (c != 0) return c < 0;
                // compare() treats equal-ignoring-nothing texts alike; exact for the rest.
            }
            return a.size() < b.size();
        }
    };

    // Scans the range once and fills `e` with the total and, for the cumulative kinds, one running
    // sum per row. The argument is evaluated at each row `r` of the range, not at the row the
    // aggregate was asked for.
    bool compute(const Node& n, const RowRange& rr, bool cumulative, Entry& e) {
        std::set<std::vector<Value>, KeyLess> seen;
        double sum = 0;
        long counted = 0;
        Value best;
        Value v;
        std::vector<Value> key;
        const bool sums =
            n.agg == Agg::sum || n.agg == Agg::avg || n.agg == Agg::percent || cumulative;
        if (n.agg == Agg::first || n.agg == Agg::last) {
            if (rr.empty()) {
                e.total = Value();
                return true;
            }
            // First and last read one boundary row and take its value even when it is null; they
            // do not search for the nearest non-null value.
            return eval(*n.kids[0], n.agg == Agg::first ? rr.first : rr.last, e.total);
        }
        if (cumulative && !rr.empty())
            e.prefix.reserve(static_cast<std::size_t>(rr.last - rr.first + 1));
        for (long r = rr.first; r <= rr.last; ++r) {
            if (!eval(*n.kids[0], r, v)) return false;
            // Nulls neither add nor count: 4, null, 8 averages to 6 over two values, not 4 over
            // three.
            bool take = !v.is_null();
            if (take && n.distinct) {
                key.clear();
                // With no separate key expressions the value itself must be new. Otherwise the
                // further children form the key: for keys 1, 1, 2 with the amounts 10, 10, 5, a
                // distinct sum takes the first and third rows and gives 15.
                if (n.kids.size() == 1) {
                    key.push_back(v);
                } else {
                    for (std::size_t k = 1; k < n.kids.size(); ++k) {
                        Value d;
                        if (!eval(*n.kids[k], r, d)) return false;
                        key.push_back(std::move(d));
                    }
                }
                // insert() reports whether the key was new. Only the first row with a given key is
                // taken; later ones are dropped even if their value differs.
                take = seen.insert(key).second;
            }
            if (take) {
                if (sums) {
                    if (!is_number(v)) return fail(Status::type_mismatch);
                    sum += v.num();
                }
                ++counted;
                if (n.agg == Agg::max || n.agg == Agg::min) {
                    // `best` is null until the first value is taken. Only strict improvement
                    // replaces it, so among equal values the earliest row's value is kept.
                    if (best.is_null()) {
                        best = v;
                    } else {
                        int c = 0;
                        if (!order(v, best, c)) return false;
                        if ((n.agg == Agg::max && c > 0) || (n.agg == Agg::min && c < 0)) best = v;
                    }
                }
            }
            // Pushed for every row, also for nulls and dropped duplicates, because aggregate()
            // finds an entry by its distance from the first row. Skipping one would shift the rows
            // after it.
            if (cumulative) e.prefix.push_back(sum);
        }
        switch (n.agg) {
        case Agg::sum:
        case Agg::percent:
            e.total = Value(sum);
            break;
        case Agg::avg:
            // With nothing counted an average has no value and is null, while sum and count give 0
            // for the same rows, and max and min stay null.
            e.total = counted ? Value(sum / static_cast<double>(counted))
                              : Value::null(ValueType::number);
            break;
        case Agg::count:
            e.total = Value(static_cast<double>(counted));
            break;
        case Agg::max:
        case Agg::min:
            e.total = best;
            break;
        default:
            e.total = Value(sum);
            break;
        }
        e.has_prefix = cumulative;
        return true;
    }

    // ---- functions --------------------------------------------------------------------------

    bool set_string(std::string s, Value& out) {
        if (s.size() > max_string) return fail(Status::too_large);
        out = Value(std::move(s));
        return true;
    }

    bool need_num(const Value& v, double& d) {
        if (!is_number(v)) return fail(Status::type_mismatch);
        d = v.num();
        return true;
    }

    // Hands out a pointer to the string inside `v` without copying it. It is valid only as long as
    // `v`, here an element of the argument array in call().
    bool need_str(const Value& v, const std::string*& s) {
        if (!is_string(v)) return fail(Status::type_mismatch);
        s = &v.str();
        return true;
    }

    // A count argument as a whole number of characters; beyond the bound is an error.
    bool need_count(const Value& v, long& n) {
        double d = 0;
        if (!need_num(v, d)) return false;
        // Tested on the double before the cast, so a huge number cannot overflow long. Negative
        // counts become 0 and fractions are cut: 2.9 gives 2.
        if (d > static_cast<double>(max_string)) return fail(Status::too_large);
        n = d < 0 ? 0 : static_cast<long>(d);
        return true;
    }

    // Works in stages: functions that control their own evaluation, then functions that give null
    // a meaning of their own, then the general rule that a null argument makes the result null,
    // and last pure() for the rest.
    bool call(const Node& n, long row, Value& out) {
        const Fn fn = n.fn;
        // Functions that look at their arguments before (or instead of) evaluating them.
        switch (fn) {
        case Fn::if_: {
            Value c;
            if (!eval(*n.kids[0], row, c)) return false;
            bool b = false;
            if (!c.is_null() && !boolean(c, b)) return false;
            // Only the chosen branch is evaluated, so a condition can keep a division by zero in
            // the other branch from running. A null condition counts as false.
            return eval(*n.kids[b ? 1 : 2], row, out);
        }
        case Fn::lookupdisplay: {
            // The argument is used as a field and not as a value, so it is not evaluated. The row
            // checks are those of name(), with a null string as the result outside the rows.
            const Node& name_node = *n.kids[0];
            Field f;
            if (!field_of(name_node, f)) return false;
            const long r = row + name_node.offset;
            if (row < 1 || r < 1 || r > ctx_.row_count()) {
                out = Value::null(ValueType::string);
                return true;
            }
            auto text = ctx_.lookup_display(f, r);
            out = text ? Value(std::move(*text)) : Value::null(ValueType::string);
            return true;
        }
        default:
            break;
        }
        // Arguments are evaluated from left to right into at most four slots, and the first
        // failure ends the call.
        Value a[4];
        const std::size_t argc = n.kids.size();
        for (std::size_t k = 0; k < argc && k < 4; ++k)
            if (!eval(*n.kids[k], row, a[k])) return false;
        switch (fn) {
        case Fn::isnull:
            out = Value(a[0].is_null());
            return true;
        case Fn::isnumber:
            out = Value(!a[0].is_null() &&
                        (is_number(a[0]) || (is_string(a[0]) && parse_number(a[0].str()))));
            return true;
        case Fn::isdate:
            out = Value(!a[0].is_null() && is_string(a[0]) &&
                        parse_date(a[0].str(), ctx_.locale()).has_value());
            return true;
        case Fn::istime:
            out = Value(!a[0].is_null() && is_string(a[0]) &&
                        parse_time(a[0].str(), ctx_.locale()).has_value());
            return true;
        case Fn::getrow:
            out = Value(static_cast<double>(row));
            return true;
        case Fn::currentrow:
            out = Value(static_cast<double>(ctx_.current_row()));
            return true;
        case Fn::rowcount:
            out = Value(static_cast<double>(ctx_.row_count()));
            return true;
        case Fn::page:
            out = Value(static_cast<double>(ctx_.page(row)));
            return true;
        case Fn::pagecount:
            out = Value(static_cast<double>(ctx_.page_count()));
            return true;
        case Fn::rowheight:
            out = Value(static_cast<double>(ctx_.row_height(row)));
            return true;
        case Fn::today:
            out = Value(ctx_.now().date);
            return true;
        case Fn::now:
            out = Value(ctx_.now().time);
            return true;
        case Fn::max:
        case Fn::min: {
            if (a[0].is_null() || a[1].is_null()) {
                // The null result takes its type from the other argument, so max(null, 5) is a
                // null number. Both being null gives the second one's type.
                out = Value::null(a[0].is_null() ? a[1].type() : a[0].type());
                return true;
            }
            int c = 0;
            if (!order(a[0], a[1], c)) return false;
            // On a tie max returns the first argument and min the second. This shows only when
            // equal values differ in type, such as a number and a decimal.
            out = (fn == Fn::max) == (c >= 0) ? a[0] : a[1];
            return true;
        }
        default:
            break;
        }
        // This must stay after the switch above, or isnull(), isnumber() and the other tests
        // handled there would return null instead of true or false.
        for (std::size_t k = 0; k < argc && k < 4; ++k) {
            if (a[k].is_null()) {
                out = Value::null(function_of(fn).result);
                return true;
            }
        }
        return pure(fn, a, argc, out);
    }

    // Runs the functions whose arguments are plain non-null values, which call() has ensured. Some
    // still ask the context for the locale, describe() or bitmap().
    bool pure(Fn fn, const Value* a, std::size_t argc, Value& out) {
        const Locale& loc = ctx_.locale();
        const std::string* s = nullptr;
        double x = 0, y = 0;
        long k = 0;
        switch (fn) {
        case Fn::string:
            if (argc == 1) return set_string(default_text(a[0], loc), out);
            if (!need_str(a[1], s)) return false;
            return set_string(format_value(a[0], *s, loc).text, out);
        case Fn::number:
        case Fn::integer:
        case Fn::long_:
        case Fn::real:
        case Fn::dec: {
            if (is_string(a[0])) {
                // Text that is no number converts to 0 without an error; isnumber() is the way to
                // tell it apart from a real 0.
                x = parse_number(a[0].str()).value_or(0);
            } else if (!need_num(a[0], x)) {
                return false;
            }
            // Cuts toward zero, so -2.7 becomes -2. The int function further down uses floor
            // instead and gives -3.
            if (fn == Fn::integer || fn == Fn::long_) x = std::trunc(x);
            if (fn == Fn::real) x = static_cast<double>(static_cast<float>(x));
            out = Value(x, fn == Fn::dec ? ValueType::decimal : ValueType::number);
            return true;
        }
        case Fn::date:
            return make_date(a, argc, out);
        case Fn::datetime:
            return make_datetime(a, argc, out);
        case Fn::time:
            return make_time(a, argc, out);
        case Fn::year:
        case Fn::month:
        case Fn::day:
        case Fn::dayname:
        case Fn::daynumber: {
            Date d;
            if (!as_date(a[0], d)) return fail(Status::type_mismatch);
            if (fn == Fn::dayname)
                return set_string(loc.day_names[static_cast<std::size_t>(weekday(d))], out);
            // weekday() counts from 0, as its use as an index into day_names shows, so the day
            // number is one higher.
            const int v = fn == Fn::year    ? d.year
                          : fn == Fn::month ? d.month
                          : fn == Fn::day   ? d.day
                                            : weekday(d) + 1;
            out = Value(v);
            return true;
        }
        case Fn::hour:
        case Fn::minute:
        case Fn::second: {
            Time t;
            if (!as_time(a[0], t)) return fail(Status::type_mismatch);
            out = Value(fn == Fn::hour ? t.hour : fn == Fn::minute ? t.minute : t.second);
            return true;
        }
        case Fn::daysafter: {
            Date d1, d2;
            if (!as_date(a[0], d1) || !as_date(a[1], d2)) return fail(Status::type_mismatch);
            // Second date minus first: positive when the second is later. Time parts are ignored,
            // so 23:00 on one day to 01:00 on the next counts as 1.
            out = Value(static_cast<double>(days_from_civil(d2.year, d2.month, d2.day) -
                                            days_from_civil(d1.year, d1.month, d1.day)));
            return true;
        }
        case Fn::secondsafter: {
            if (a[0].type() == ValueType::time && a[1].type() == ValueType::time) {
                out = Value(static_cast<double>(seconds_of(a[1].time()) - seconds_of(a[0].time())));
                return true;
            }
            // Two times were handled above. A time beside a date or datetime has no day to count
            // from, so it is refused.
            if (a[0].type() == ValueType::time || a[1].type() == ValueType::time)
                return fail(Status::type_mismatch);
            Date d1, d2;
            if (!as_date(a[0], d1) || !as_date(a[1], d2)) return fail(Status::type_mismatch);
            Time t1, t2;
            // The results are ignored on purpose: for a plain date as_time() returns false and the
            // time keeps its default.
            as_time(a[0], t1);
            as_time(a[1], t2);
            const int64_t days = days_from_civil(d2.year, d2.month, d2.day) -
                                 days_from_civil(d1.year, d1.month, d1.day);
            // From 23:59:30 to 00:00:10 on the next day this is 86400 + 10 - 86370 = 40 seconds.
            out = Value(static_cast<double>(days * 86400 + seconds_of(t2) - seconds_of(t1)));
            return true;
        }
        case Fn::relativedate: {
            Date d;
            if (!as_date(a[0], d) || !need_num(a[1], x)) return fail(Status::type_mismatch);
            // Limits the shift before the cast to whole days. A shift this large, or a result that
            // valid_date() refuses, gives a null date and not an error.
            if (std::fabs(x) > 4e6) {
                out = Value::null(ValueType::date);
                return true;
            }
            const Date r =
                civil_from_days(days_from_civil(d.year, d.month, d.day) + static_cast<int64_t>(x));
            out = valid_date(r.year, r.month, r.day) ? Value(r) : Value::null(ValueType::date);
            return true;
        }
        case Fn::relativetime: {
            Time t;
            if (!as_time(a[0], t) || !need_num(a[1], x)) return fail(Status::type_mismatch);
            double secs = static_cast<double>(seconds_of(t)) + std::trunc(x);
            // The result stays within the day and does not wrap: 23:59:50 plus 20 seconds is
            // 86410, held at 86399, which is 23:59:59. The microseconds of the input are kept.
            secs = std::clamp(secs, 0.0, 86399.0);
            const auto v = static_cast<int>(secs);
            out = Value(Time{v / 3600, (v / 60) % 60, v % 60, t.microsecond});
            return true;
        }
        case Fn::len:
            if (!need_str(a[0], s)) return false;
            out = Value(static_cast<double>(utf8::length(*s)));
            return true;
        case Fn::left:
        case Fn::right: {
            if (!need_str(a[0], s) || !need_num(a[1], x)) return false;
            if (x <= 0) return set_string("", out);
            const std::size_t len = utf8::length(*s);
            // Lengths count characters, while substr() works in bytes, so `n` goes through
            // utf8::offset(). Comparing as double first means the cast only sees values below the
            // string length.
            const std::size_t n = x >= static_cast<double>(len) ? len : static_cast<std::size_t>(x);
            if (fn == Fn::left) return set_string(s->substr(0, utf8::offset(*s, n)), out);
            return set_string(s->substr(utf8::offset(*s, len - n)), out);
        }
        case Fn::mid: {
            if (!need_str(a[0], s) || !need_num(a[1], x)) return false;
            const std::size_t len = utf8::length(*s);
            // Positions start at 1. A start before the first or after the last character gives an
            // empty string, not an error.
            if (x < 1 || x > static_cast<double>(len)) return set_string("", out);
            const auto start = static_cast<std::size_t>(x) - 1;
            std::size_t n = len - start;
            if (argc == 3) {
                if (!need_num(a[2], y)) return false;
                if (y <= 0) return set_string("", out);
                if (y < static_cast<double>(n)) n = static_cast<std::size_t>(y);
            }
            const std::size_t b = utf8::offset(*s, start);
            // The second offset is measured from `b`, so it is added to it. For mid('abcdef', 3,
            // 2), start is 2, n is 2, b is 2 and e is 4, which gives 'cd'.
            const std::size_t e = b + utf8::offset(std::string_view(*s).substr(b), n);
            return set_string(s->substr(b, e - b), out);
        }
        case Fn::pos: {
            const std::string* t = nullptr;
            if (!need_str(a[0], s) || !need_str(a[1], t)) return false;
            x = 1;
            if (argc == 3 && !need_num(a[2], x)) return false;
            const std::size_t len = utf8::length(*s);
            // An empty search text is reported as not found, though find() would match it at the
            // start position.
            if (x < 1 || x > static_cast<double>(len) || t->empty()) {
                out = Value(0);
                return true;
            }
            const std::size_t from = utf8::offset(*s, static_cast<std::size_t>(x) - 1);
            const std::size_t at = s->find(*t, from);
            // find() gives a byte position, so the characters before the match are counted and 1
            // is added. For 'l' in 'héllo' the match is at byte 3, after 2 characters, and the
            // result is 3.
            out = Value(
                at == std::string::npos
                    ? 0.0
                    : static_cast<double>(utf8::length(std::string_view(*s).substr(0, at)) + 1));
            return true;
        }
        case Fn::trim:
        case Fn::lefttrim:
        case Fn::righttrim: {
            if (!need_str(a[0], s)) return false;
            std::size_t b = 0, e = s->size();
            // Only the space character is trimmed; tabs and line breaks stay. Working on bytes is
            // enough, since a space byte never occurs inside a longer UTF-8 character.
            if (fn != Fn::righttrim)
                while (b < e && (*s)[b] == ' ')
                    ++b;
            if (fn != Fn::lefttrim)
                while (e > b && (*s)[e - 1] == ' ')
                    --e;
            return set_string(s->substr(b, e - b), out);
        }
        case Fn::upper:
            if (!need_str(a[0], s)) return false;
            return set_string(utf8::upper(*s), out);
        case Fn::lower:
            if (!need_str(a[0], s)) return false;
            return set_string(utf8::lower(*s), out);
        case Fn::wordcap: {
            if (!need_str(a[0], s)) return false;
            std::string r;
            r.reserve(s->size());
            bool start = true;
            for (std::size_t i = 0; i < s->size();) {
                const char32_t c = utf8::next(*s, i);
                utf8::append(r, start ? utf8::to_upper(c) : utf8::to_lower(c));
                // A word starts after a space, tab or line break only, so "smith-jones" becomes
                // "Smith-jones". Letters inside a word are lowered.
                start = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            }
            return set_string(std::move(r), out);
        }
        case Fn::replace: {
            const std::string* t = nullptr;
            if (!need_str(a[0], s) || !need_num(a[1], x) || !need_num(a[2], y) ||
                !need_str(a[3], t))
                return false;
            const std::size_t len = utf8::length(*s);
            // The upper limit of 1e15 keeps the cast in range. A start below 1 means the first
            // character, and one past the end means the end, so the new text is then appended.
            std::size_t start = x < 1 ? 0 : static_cast<std::size_t>(std::min(x, 1e15)) - 1;
            if (start > len) start = len;
            std::size_t n = y < 0 ? 0 : static_cast<std::size_t>(std::min(y, 1e15));
            if (n > len - start) n = len - start;
            const std::size_t b = utf8::offset(*s, start);
            const std::size_t e = b + utf8::offset(std::string_view(*s).substr(b), n);
            // The final size is worked out before the string is built. For replace('abcdef', 2, 3,
            // 'X'), b is 1 and e is 4, which gives 'aXef'.
            if (s->size() - (e - b) + t->size() > max_string) return fail(Status::too_large);
            return set_string(s->substr(0, b) + *t + s->substr(e), out);
        }
        case Fn::fill: {
            if (!need_str(a[0], s) || !need_count(a[1], k)) return false;
            if (s->empty() || k == 0) return set_string("", out);
            std::string r;
            std::size_t i = 0;
            // Repeats the text one whole character at a time, so the last repeat may be partial
            // without splitting a character: fill('ab', 5) gives 'ababa'.
            for (long c = 0; c < k; ++c) {
                if (i >= s->size()) i = 0;
                const std::size_t b = i;
                utf8::next(*s, i);
                r.append(*s, b, i - b);
                // `k` bounds the characters, but one character can take up to four bytes, so the
                // byte length needs its own check while the text grows.
                if (r.size() > max_string) return fail(Status::too_large);
            }
            return set_string(std::move(r), out);
        }
        case Fn::space:
            if (!need_count(a[0], k)) return false;
            return set_string(std::string(static_cast<std::size_t>(k), ' '), out);
        case Fn::char_: {
            if (!need_num(a[0], x)) return false;
            std::string r;
            // Numbers outside the Unicode range, and 0, give an empty string.
            if (x >= 1 && x <= 0x10FFFF) utf8::append(r, static_cast<char32_t>(x));
            return set_string(std::move(r), out);
        }
        case Fn::asc: {
            if (!need_str(a[0], s)) return false;
            std::size_t i = 0;
            // The code point of the first character, not its first byte; an empty string gives 0.
            out = Value(s->empty() ? 0.0 : static_cast<double>(utf8::next(*s, i)));
            return true;
        }
        case Fn::match: {
            const std::string* p = nullptr;
            if (!need_str(a[0], s) || !need_str(a[1], p)) return false;
            detail::Pattern pat;
            // A pattern that does not compile matches nothing and is not an error for the
            // expression.
            if (!pat.compile(*p)) {
                out = Value(false);
                return true;
            }
            // The search may use up to this many steps; a negative answer is turned into
            // too_complex, so that giving up is not mistaken for "no match".
            long budget = max_match_steps;
            const int r = pat.search(*s, budget);
            if (r < 0) return fail(Status::too_complex);
            out = Value(r == 1);
            return true;
        }
        case Fn::abs:
        case Fn::ceiling:
        case Fn::int_:
        case Fn::sign:
        case Fn::sqrt:
        case Fn::log:
        case Fn::logten:
        case Fn::exp:
        case Fn::pi: {
            if (!need_num(a[0], x)) return false;
            double r = 0;
            switch (fn) {
            case Fn::abs:
                r = std::fabs(x);
                break;
            case Fn::ceiling:
                r = std::ceil(x);
                break;
            case Fn::int_:
                r = std::floor(x);
                break;
            case Fn::sign:
                r = x > 0 ? 1 : (x < 0 ? -1 : 0);
                break;
            case Fn::sqrt:
                if (x < 0) return fail(Status::domain_error);
                r = std::sqrt(x);
                break;
            case Fn::log:
            case Fn::logten:
                if (x <= 0) return fail(Status::domain_error);
                r = fn == Fn::log ? std::log(x) : std::log10(x);
                break;
            case Fn::exp:
                r = std::exp(x);
                break;
            default:
                // pi(x) is x times pi, so pi(1) gives pi itself.
                r = x * 3.14159265358979323846;
                break;
            }
            if (!std::isfinite(r)) return fail(Status::domain_error);
            // Adding 0.0 turns a negative zero, such as the one from ceiling(-0.5), into plain 0.
            // The result keeps the argument's type, so a decimal stays decimal.
            out = Value(r + 0.0, a[0].type());
            return true;
        }
        case Fn::round:
        case Fn::truncate: {
            if (!need_num(a[0], x) || !need_num(a[1], y)) return false;
            // Clamped as a double before the cast. Negative places work too: round(1234, -2)
            // scales to 12.34, rounds to 12 and gives 1200.
            const int n = static_cast<int>(std::clamp(y, -15.0, 15.0));
            double r = fn == Fn::round ? round_decimal(x, n) : truncate_decimal(x, n);
            // Scaling a very large number can overflow; the value is then returned unrounded.
            if (!std::isfinite(r)) r = x;
            out = Value(r + 0.0, a[0].type());
            return true;
        }
        case Fn::mod: {
            if (!need_num(a[0], x) || !need_num(a[1], y)) return false;
            if (y == 0) return fail(Status::division_by_zero);
            // fmod takes the sign of the dividend: mod(-7, 3) is -1, not 2.
            out = Value(std::fmod(x, y) + 0.0, a[0].type());
            return true;
        }
        case Fn::rgb: {
            double c[3];
            for (int i = 0; i < 3; ++i)
                if (!need_num(a[i], c[i])) return false;
            auto part = [](double v) { return std::trunc(std::clamp(v, -1e9, 1e9)); };
            // Red takes the lowest byte, then green, then blue: rgb(255, 128, 0) is 255 + 256 *
            // 128 = 33023. Fractions are cut from each part before they are combined.
            out = Value(part(c[0]) + 256 * part(c[1]) + 65536 * part(c[2]));
            return true;
        }
        case Fn::describe:
            if (!need_str(a[0], s)) return false;
            return set_string(ctx_.describe(*s), out);
        case Fn::bitmap:
            if (!need_str(a[0], s)) return false;
            return set_string(ctx_.bitmap(*s), out);
        default:
            break;
        }
        return fail(Status::unknown_function);
    }

    // Builds a date from three numbers or converts one value. Input that is no date gives the
    // default Date{} and not an error; only a wrong type or argument count fails.
    bool make_date(const Value* a, std::size_t argc, Value& out) {
        const Locale& loc = ctx_.locale();
        if (argc == 3) {
            double y = 0, m = 0, d = 0;
            if (!need_num(a[0], y) || !need_num(a[1], m) || !need_num(a[2], d)) return false;
            // The clamps keep the casts in range while numbers far outside remain invalid: a month
            // of 500 becomes 13, which valid_date() still refuses.
            const auto iy = static_cast<int>(std::clamp(y, -1.0, 10000.0));
            const auto im = static_cast<int>(std::clamp(m, -1.0, 13.0));
            const auto id = static_cast<int>(std::clamp(d, -1.0, 32.0));
            out = valid_date(iy, im, id) ? Value(Date{iy, im, id}) : Value(Date{});
            return true;
        }
        if (argc != 1) return fail(Status::wrong_arguments);
        Date d;
        if (as_date(a[0], d)) {
            out = Value(d);
            return true;
        }
        if (!is_string(a[0])) return fail(Status::type_mismatch);
        if (auto p = parse_date(a[0].str(), loc)) {
            out = Value(*p);
        } else if (auto q = parse_datetime(a[0].str(), loc)) {
            out = Value(q->date);
        } else {
            out = Value(Date{});
        }
        return true;
    }

    bool make_datetime(const Value* a, std::size_t argc, Value& out) {
        Date d;
        if (argc == 2) {
            Time t;
            // as_date() also accepts a datetime as the first argument and uses its date. The
            // second must be a plain time.
            if (!as_date(a[0], d) || a[1].type() != ValueType::time)
                return fail(Status::type_mismatch);
            t = a[1].time();
            out = Value(DateTime{d, t});
            return true;
        }
        // This must come before the as_date() test below, which also accepts a datetime and would
        // replace its time with the default.
        if (a[0].type() == ValueType::datetime) {
            out = a[0];
            return true;
        }
        if (as_date(a[0], d)) {
            out = Value(DateTime{d, Time{}});
            return true;
        }
        if (!is_string(a[0])) return fail(Status::type_mismatch);
        out = Value(parse_datetime(a[0].str(), ctx_.locale()).value_or(DateTime{}));
        return true;
    }

    bool make_time(const Value* a, std::size_t argc, Value& out) {
        if (argc >= 3) {
            // The fourth number, microseconds, is optional and stays 0 when it is not given.
            double p[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < argc; ++i)
                if (!need_num(a[i], p[i])) return false;
            int q[4];
            // The upper limit of 1e6 is one above the largest microsecond count, so an oversized
            // number is still refused by valid_time(). The result is then the default Time{}.
            for (int i = 0; i < 4; ++i)
                q[i] = static_cast<int>(std::clamp(p[i], -1.0, 1e6));
            out = valid_time(q[0], q[1], q[2], q[3]) ? Value(Time{q[0], q[1], q[2], q[3]})
                                                     : Value(Time{});
            return true;
        }
        if (argc != 1) return fail(Status::wrong_arguments);
        Time t;
        if (as_time(a[0], t)) {
            out = Value(t);
            return true;
        }
        if (!is_string(a[0])) return fail(Status::type_mismatch);
        if (auto p = parse_time(a[0].str(), ctx_.locale())) {
            out = Value(*p);
        } else if (auto q = parse_datetime(a[0].str(), ctx_.locale())) {
            out = Value(q->time);
        } else {
            out = Value(Time{});
        }
        return true;
    }
};

} // namespace

// Entry point, also used again by reports for computed fields. Failures come back in the status
// with an empty value. An expression that did not compile reports its compile status here.
Evaluation evaluate(const Expression& e, const Context& ctx, long row) {
    Evaluation ev;
    const Program* p = program_of(e);
    if (!p || !e.valid()) {
        ev.status = p ? p->status : Status::empty;
        return ev;
    }
    // Up to 24 evaluations may be active on a thread. The flag is needed because this status goes
    // to the report, which may pass on only a null to the evaluation that asked.
    if (t_nested >= max_nested) {
        t_exhausted = true;
        ev.status = Status::too_complex;
        return ev;
    }
    ++t_nested;
    Evaluator x(*p, ctx);
    if (!x.eval(*p->root, row, ev.value)) {
        // A failure never leaves with status ok, even if no cause was recorded. The value is reset
        // because eval() may have left a partial result in it.
        ev.status = x.status == Status::ok ? Status::syntax_error : x.status;
        ev.value = Value();
    }
    --t_nested;
    // Only the outermost evaluation clears the flag, so every level in between can see it. It also
    // turns a seemingly good result into too_complex, and clearing it lets the next evaluation on
    // this thread start fresh.
    if (t_nested == 0 && t_exhausted) {
        t_exhausted = false;
        ev.status = Status::too_complex;
        ev.value = Value();
    }
    return ev;
}

// Compiles the text on each call, resolving names against `ctx`. A text that does not compile
// needs no check here, because evaluate() reports its status.
Evaluation evaluate_text(std::string_view text, const Context& ctx, long row) {
    const Expression e = compile(text, &ctx);
    return evaluate(e, ctx, row);
}

// Turns an evaluation into the text form of an answer; every failure, whatever its status, becomes
// "!".
std::string describe_answer(const Evaluation& ev, const Locale& loc) {
    if (!ev.ok()) return "!";
    return default_text(ev.value, loc);
}

} // namespace fenqar::host::expr
