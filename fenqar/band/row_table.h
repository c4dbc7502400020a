// The band's row table: the sheet rows of one output of a band, top to bottom, each by its top
// and bottom in the band's own vertical coordinates (PowerBuilder units), counted from 1.
#pragma once

#include <cstddef>
#include <vector>

namespace fenqar {

// One row of the table. Every field starts at its initial value; an inserted row has them all.
struct ustr_bandrow {
    long y1 = 0;             // top of the row
    long y2 = 0;             // bottom of the row
    long textrect_y1 = 0;    // smallest top of the objects that start in the row
    long textrect_y2 = 0;    // largest text bottom of the objects that end in the row
    long topspace = 0;       // free space above the row (a working value of the construction)
    long bottomspace = 0;    // free space below the row (a working value of the construction)
    bool topline = false;    // the row's top edge lies on a drawn line
    bool bottomline = false; // the row's bottom edge lies on a drawn line
    long oldrownum = 0;      // the row's number before lines and spacers were inserted; 0 on those
    long newrownum = 0;      // the row's final number
};

// Working values of one construction of a band's row table.
struct ustr_rowbuild {
    bool grid = false;        // a grid or crosstab report
    long maxrow = 1;          // the largest end row given so far; the row count once built
    long maxy2 = 0;           // the lowest extent bottom of the visible objects
    std::size_t objcount = 0; // the band's objects when the rows were made
    bool insertrows = false;  // rows were inserted for lines or free space
};

class n_fenqar_rowtable {
public:
    long rowcount() const { return static_cast<long>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    void reset() { rows_.clear(); }

    // Inserts a row at its initial values before row `before`; 0 and rowcount() + 1 append.
    // Answers the new row's number, or 0 (nothing inserted) for any other position.
    long insertrow(long before);
    long append() { return insertrow(0); }

    // Row r; a row out of range reads as a row at its initial values (0 and unlined).
    const ustr_bandrow& get(long r) const {
        return valid(r) ? rows_[static_cast<std::size_t>(r - 1)] : none_;
    }
    // Writes one field of row r; a row out of range changes nothing.
    template <class T, class V>
    void set(long r, T ustr_bandrow::*field, V value) {
        if (valid(r)) rows_[static_cast<std::size_t>(r - 1)].*field = static_cast<T>(value);
    }

    // The first row, in search order, that satisfies `pred`; 0 when none does. Rows start,
    // start + 1, ..., end when start <= end, else start, start - 1, ..., end (backward); numbers
    // outside 1..rowcount() are passed over.
    template <class Pred>
    long find(Pred pred, long start, long end) const {
        const long n = rowcount();
        if (start <= end) {
            for (long r = start < 1 ? 1 : start, last = end > n ? n : end; r <= last; ++r)
                if (pred(rows_[static_cast<std::size_t>(r - 1)])) return r;
        } else {
            for (long r = start > n ? n : start, last = end < 1 ? 1 : end; r >= last; --r)
                if (pred(rows_[static_cast<std::size_t>(r - 1)])) return r;
        }
        return 0;
    }
    template <class Pred>
    long find_first(Pred pred) const {
        return find(pred, 1, rowcount());
    }
    template <class Pred>
    long find_last(Pred pred) const {
        return rowcount() < 1 ? 0 : find(pred, rowcount(), 1);
    }

    // The row in which a vertical extent starting (ending) at ay starts (ends), with the row
    // tolerance `rs`; 1 on an empty table, the last row beyond it.
    long startrow(long ay, long rs) const;
    long endrow(long ay, long rs) const;

private:
    bool valid(long r) const { return r >= 1 && r <= rowcount(); }

    std::vector<ustr_bandrow> rows_;
    static const ustr_bandrow none_;
};

} // namespace fenqar
