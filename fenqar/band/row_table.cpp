// The band's row table: insertion and the row lookups by position.
#include "fenqar/band/row_table.h"

namespace fenqar {

const ustr_bandrow n_fenqar_rowtable::none_{};

long n_fenqar_rowtable::insertrow(long before) {
    const long n = rowcount();
    if (before == 0 || before == n + 1) {
        rows_.emplace_back();
        return n + 1;
    }
    if (before < 1 || before > n) return 0;
    rows_.insert(rows_.begin() + (before - 1), ustr_bandrow{});
    return before;
}

namespace {

long clamp_row(long r, long n) {
    if (r < 1) return 1;
    return r > n ? n : r;
}

} // namespace

long n_fenqar_rowtable::startrow(long ay, long rs) const {
    const long n = rowcount();
    long r = find_first([&](const ustr_bandrow& w) { return w.y1 == ay; });
    if (r < 1)
        r = find_first([&](const ustr_bandrow& w) { return w.y1 <= ay + rs && w.y1 >= ay - rs; });
    if (r < 1) {
        // The first row whose top lies more than the tolerance below ay: the extent starts in
        // the row before it, or in it when ay lies inside that row more than the tolerance down.
        r = find_first([&](const ustr_bandrow& w) { return w.y1 > ay + rs; });
        if (r < 1) {
            r = find_last([&](const ustr_bandrow& w) { return w.y2 < ay + rs; });
            r = r >= 1 ? r + 1 : n;
        } else {
            r = r - 1;
            if (r > 0 && r < n && get(r).y2 > ay) r = r + 1;
        }
    }
    return clamp_row(r, n);
}

long n_fenqar_rowtable::endrow(long ay, long rs) const {
    const long n = rowcount();
    long r = find_first([&](const ustr_bandrow& w) { return w.y2 == ay; });
    if (r < 1)
        r = find_first([&](const ustr_bandrow& w) { return w.y2 <= ay + rs && w.y2 >= ay - rs; });
    if (r < 1) {
        r = find_first([&](const ustr_bandrow& w) { return w.y1 > ay + rs; });
        if (r < 1) {
            r = find_last([&](const ustr_bandrow& w) { return w.y2 < ay + rs; });
            r = r >= 1 ? r + 1 : n;
        } else {
            r = r - 1;
        }
    }
    return clamp_row(r, n);
}

} // namespace fenqar
