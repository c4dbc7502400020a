// The object record: data type seeding, position, text rectangle, slide-up chains and the
// written rows of sparse columns.
#include "fenqar/objects/n_fenqar_object.h"

#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/convert.h"

#include <algorithm>

namespace fenqar {

n_fenqar_object::n_fenqar_object() = default;
// Defined here, where n_fenqar_requestor is a complete type: destroying inv_report needs it.
n_fenqar_object::~n_fenqar_object() = default;

// A type of char(20) becomes char, while an answer of ! or ? becomes empty. priorrowvalue is then
// seeded to match; numeric and empty types both fall through to the number 0.
void n_fenqar_object::of_setcoltype(const std::string& as_coltype) {
    const std::string t = (as_coltype == "!" || as_coltype == "?") ? std::string() : as_coltype;
    // The host names character columns char(n) or string, and date-times timestamp as well.
    if (t.compare(0, 4, "char") == 0 || t == "string")
        coltype = "char";
    else if (t == "timestamp")
        coltype = "datetime";
    else
        coltype = t;
    if (coltype == "char")
        priorrowvalue = host::Value(std::string());
    else if (coltype == "datetime")
        priorrowvalue = host::Value(host::DateTime{});
    else if (coltype == "date")
        priorrowvalue = host::Value(host::Date{});
    else if (coltype == "time")
        priorrowvalue = host::Value(host::Time{});
    else
        priorrowvalue = host::Value(0);
}

// Run this after objtype and coltype are set: both results are computed from them here and do not
// follow later changes.
void n_fenqar_object::of_decidekind() {
    if (objtype == "text")
        cellkind = kind::text;
    else if (objtype == "column" || objtype == "compute")
        cellkind = kind::item;
    else if (objtype == "tempobj")
        cellkind = kind::placeholder;
    else
        cellkind = kind::other;
    if (coltype.empty())
        valuetype = host::ValueType::null_type;
    else
        valuetype = coltype == "char" ? host::ValueType::string : host::value_type_of(coltype);
}

void n_fenqar_object::of_setreport(std::unique_ptr<n_fenqar_requestor> anv_report) {
    inv_report = std::move(anv_report);
}

void n_fenqar_object::of_addslideupobject(n_fenqar_object* anv_object) {
    inv_slideupobject.push_back(anv_object);
}

// Follows the anchors recursively, so an object whose own last row is 4 answers 7 when an anchor's
// chain ends at row 7. The anchors must not form a loop, or the recursion would not end.
long n_fenqar_object::of_getlastrow() const {
    long last = 0;
    for (const n_fenqar_object* anchor : inv_slideupobject)
        if (anchor) last = std::max(last, anchor->of_getlastrow());
    return std::max(last, lastrow);
}

long n_fenqar_object::of_getlastwritevaluerow() const {
    return inv_priorsparseobject ? inv_priorsparseobject->lastwritevaluerow : 0;
}

void n_fenqar_object::of_setposition(long ai_x1, long ai_y1, long ai_x2, long ai_y2,
                                     const std::string& as_x_exp, const std::string& as_y_exp,
                                     const std::string& as_width_exp,
                                     const std::string& as_height_exp) {
    // The original_ copies keep the frame as given, so x1 to y2 can change without losing it.
    x1 = original_x1 = ai_x1;
    y1 = original_y1 = ai_y1;
    x2 = original_x2 = ai_x2;
    y2 = original_y2 = ai_y2;
    x_exp = as_x_exp;
    y_exp = as_y_exp;
    width_exp = as_width_exp;
    height_exp = as_height_exp;
    if (!x_exp.empty() || !y_exp.empty() || !width_exp.empty() || !height_exp.empty())
        dynamicposition = true;
    positionchanged = false;
}

namespace {

bool answers_frame(const n_fenqar_object& o) {
    return o.objtype == "tempobj" || o.objtype == "report";
}

// A grid or crosstab object outside the layers keeps its frame.
bool plain_grid_cell(const n_fenqar_object& o) {
    if (o.isforeground || !o.inv_requestor) return false;
    const std::string& p = o.inv_requestor->of_getprocessing();
    return grid_or_crosstab(p);
}

// Integer division cuts toward 0, so negatives need their own branch. ceil_half and floor_half of
// the same value add up to it: 31 gives 16 and 15, -3 gives -1 and -2.
long ceil_half(long v) {
    return v >= 0 ? (v + 1) / 2 : -((-v) / 2);
}

long floor_half(long v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

long n_fenqar_object::of_gettextrect_x1() const {
    if (answers_frame(*this) || plain_grid_cell(*this)) return x1;
    if (textwidth == 0 || textwidth > width) return x1;
    if (alignment == "1") return x2 - textwidth;
    if (alignment == "2") return x1 + ceil_half(width - textwidth);
    return x1;
}

// Pairs with of_gettextrect_x1: centred text of width 20 in a frame from 100 to 151 leaves 31
// spare, so x1 is 100 + 16 = 116 and x2 is 151 - 15 = 136, exactly 20 apart. Rounding both halves
// the same way would be off by one.
long n_fenqar_object::of_gettextrect_x2() const {
    if (answers_frame(*this) || plain_grid_cell(*this)) return x2;
    if (textwidth == 0 || textwidth > width) return x2;
    if (alignment == "1") return x2;
    if (alignment == "2") return x2 - floor_half(width - textwidth);
    return x1 + textwidth;
}

// The order of tests matters: detail objects and border styles 2 and 4 keep the frame's bottom
// before autoheight is looked at. Past those tests, with y1 10, y2 30 and text height 50,
// autoheight answers 60 and a fixed height 30.
long n_fenqar_object::of_gettextrect_y2() const {
    if (answers_frame(*this)) return y2;
    if (inv_band && inv_band->of_getname() == "detail") return y2;
    if (plain_grid_cell(*this)) return y2;
    if (borderstyle == "2" || borderstyle == "4") return y2;
    if (autoheight && textheight > 0) return y1 + textheight;
    if (textheight == 0 || y1 + textheight > y2) return y2;
    return y1 + textheight;
}

} // namespace fenqar
