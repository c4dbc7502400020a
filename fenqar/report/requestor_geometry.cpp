// Report structure: the rectangles of objects and lines in PowerBuilder units, with the
// expressions that move them.
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>
#include <utility>

namespace fenqar {

namespace {

// Turns an object's position properties into a rectangle in PowerBuilder units, plus the
// expressions that can move it later. read_position fetches one property and evaluates its
// expression at a sample row; of_getobjectposition combines four such reads, orders or adds them,
// clamps them at zero and converts the units. of_getobject_x1 and of_getobject_x2 take the same
// path for the horizontal edges alone and drop the expressions.
struct PropertyRead {
    long value = 0;
    std::string exp; // the expression as read, empty when the property has none
};

} // namespace

// One position property at the sample row; y of a box is evaluated once more when its value
// is itself an expression.
static PropertyRead read_position(n_fenqar_requestor& a, const std::string& name,
                                  const std::string& property, long row, bool twice) {
    PropertyRead r;
    std::string value, exp;
    a.of_getproperty(name, property, value, exp);
    // A plain number in the expression slot is a constant, so it is not kept as an expression, yet
    // it still wins over value below.
    if (!exp.empty() && !is_number(exp)) {
        r.exp = exp;
        exp = a.of_evaluate(row, exp);
        if (twice && !exp.empty() && !is_number(exp)) exp = a.of_evaluate(row, exp);
    }
    // When evaluation gives no number, the property's static value stands in.
    r.value = is_number(exp) ? whole_number(exp) : whole_number(value);
    return r;
}

void n_fenqar_requestor::of_getobjectposition(const std::string& as_band,
                                              const std::string& as_type,
                                              const std::string& as_name, long& ai_x1, long& ai_y1,
                                              long& ai_x2, long& ai_y2, std::string& as_x1_exp,
                                              std::string& as_y1_exp, std::string& as_x2_exp,
                                              std::string& as_y2_exp) {
    ai_x1 = ai_y1 = ai_x2 = ai_y2 = 0;
    as_x1_exp.clear();
    as_y1_exp.clear();
    as_x2_exp.clear();
    as_y2_exp.clear();
    // Summary and footer are sampled at the last row, the other bands at the first.
    const long row = (as_band == "summary" || as_band == "footer") ? il_rowcount : 1;
    auto take = [](const PropertyRead& r, long& v, std::string& e) {
        v = r.value;
        e = r.exp;
    };
    if (as_type == "line") {
        take(read_position(*this, as_name, "x1", row, false), ai_x1, as_x1_exp);
        take(read_position(*this, as_name, "y1", row, false), ai_y1, as_y1_exp);
        take(read_position(*this, as_name, "X2", row, false), ai_x2, as_x2_exp);
        take(read_position(*this, as_name, "Y2", row, false), ai_y2, as_y2_exp);
        // A line may be drawn from either end; ordering the ends keeps x2 - x1 and y2 - y1 from
        // going negative in of_objectshape.
        if (ai_x1 > ai_x2) std::swap(ai_x1, ai_x2);
        if (ai_y1 > ai_y2) std::swap(ai_y1, ai_y2);
    } else {
        long w = 0, h = 0;
        take(read_position(*this, as_name, "x", row, false), ai_x1, as_x1_exp);
        take(read_position(*this, as_name, "y", row, true), ai_y1, as_y1_exp);
        // For a box the x2 and y2 expressions hold Width and Height, not the right and bottom
        // edges.
        take(read_position(*this, as_name, "Width", row, false), w, as_x2_exp);
        take(read_position(*this, as_name, "Height", row, false), h, as_y2_exp);
        ai_x2 = ai_x1 + w;
        ai_y2 = ai_y1 + h;
    }
    // Clamping follows the addition, so a box at x = -50 with Width 200 ends at 150: the part left
    // of zero is cut off.
    ai_x1 = std::max(ai_x1, 0L);
    ai_y1 = std::max(ai_y1, 0L);
    ai_x2 = std::max(ai_x2, 0L);
    ai_y2 = std::max(ai_y2, 0L);
    // Only the numbers are converted; the expressions still yield values in the report's own
    // units.
    if (is_units == "1" || is_units == "2" || is_units == "3") {
        const n_fenqar_helper& api = *of_getwinapi();
        ai_x1 = to_pbunits(ai_x1, is_units, true, api);
        ai_x2 = to_pbunits(ai_x2, is_units, true, api);
        ai_y1 = to_pbunits(ai_y1, is_units, false, api);
        ai_y2 = to_pbunits(ai_y2, is_units, false, api);
    }
    // Only detail and group bands move their objects per row.
    if (as_band != "detail" && as_band.find('.') == std::string::npos) {
        // The coordinates keep what the expressions gave at the sample row.
        as_x1_exp.clear();
        as_y1_exp.clear();
        as_x2_exp.clear();
        as_y2_exp.clear();
    }
}

// The result does not include il_x, the child report's offset that of_objectshape and
// of_objectrecord add themselves.
long n_fenqar_requestor::of_getobject_x1(const std::string& as_name) {
    long x = std::max(read_position(*this, as_name, "x", 1, false).value, 0L);
    if (is_units == "1" || is_units == "2" || is_units == "3")
        x = to_pbunits(x, is_units, true, *of_getwinapi());
    return x;
}

long n_fenqar_requestor::of_getobject_x2(const std::string& as_name) {
    // Width is clamped and converted apart from x, so a negative x does not shorten the box here.
    long w = std::max(read_position(*this, as_name, "Width", 1, false).value, 0L);
    if (is_units == "1" || is_units == "2" || is_units == "3")
        w = to_pbunits(w, is_units, true, *of_getwinapi());
    return of_getobject_x1(as_name) + w;
}

} // namespace fenqar
