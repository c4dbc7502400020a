// Band set-up from the report, the object list and its accessors, the orderings and the
// alignment of headings to their detail columns.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace fenqar {

namespace {

// A whole number as the report writes one: an optional sign and digits, nothing else.
std::optional<long> whole_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (*first == '+') ++first;
    long value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // The number must use up the text: "12" gives 12, while "12a", a lone "+" and a value too
    // large for long give nothing.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

template <class List, class Key>
void stable_order(List& list, Key key) {
    // Objects with equal keys keep the order they already had, so sorting again by the same key
    // changes nothing.
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
}

} // namespace

void n_fenqar_band::of_setrequestor(n_fenqar_requestor* anv_requestor, const std::string& as_name) {
    is_name = as_name;
    inv_requestor = anv_requestor;
    // The requestor must not be null, and this has to run before of_addobject, which uses the
    // requestor and the layout unchecked.
    inv_layout = anv_requestor->of_getlayout();
    inv_api = anv_requestor->of_getwinapi();

    if (!anv_requestor->of_iswritebkcolor()) {
        il_bkcolor = color_transparent;
    } else {
        std::string value, exp;
        anv_requestor->of_getproperty("DataWindow." + is_name + ".Color", value, exp);
        std::optional<long> number = whole_number(value);
        // A colour that is not a plain whole number leaves the band transparent, which of_output
        // never fills.
        il_bkcolor =
            number ? inv_api->of_getcolor(static_cast<int32_t>(*number)) : color_transparent;
        is_bkcolorexp = exp;
        anv_requestor->of_addexpression(is_bkcolorexp);
    }

    il_bandheight = anv_requestor->of_getbandheight(as_name);
    if (anv_requestor->of_describe("DataWindow." + as_name + ".Height.AutoSize") == "yes")
        ib_autoheight = true;
    // The dot decides: "header.1" is a group band, "header" and "header[1]" are not. of_output
    // captures formats for group bands as it does for the detail.
    if (is_name.find("header.") != std::string::npos ||
        is_name.find("trailer.") != std::string::npos)
        ib_isgroupband = true;
}

void n_fenqar_band::of_addobject(std::unique_ptr<n_fenqar_object> anv_object) {
    if (anv_object == nullptr) return;
    // The reference stays good after the move below, because only the pointer changes hands and
    // the object stays where it is.
    n_fenqar_object& o = *anv_object;
    o.of_decidekind();
    is_objectnames.insert(o.name);
    inv_objects.push_back(std::move(anv_object));
    if (o.ispicture || o.isgraph) ++ii_pictureobjcount;
    const std::string& processing = inv_requestor->of_getprocessing();
    // For these two kinds of report the objects leave the layout's outer edges alone. For others
    // the edges move outwards to take in each object, on the right by its text's extent rather
    // than its frame.
    if (processing != "1" && processing != "4") {
        if (o.x1 < inv_layout->il_first_x1) inv_layout->il_first_x1 = o.x1;
        long x2 = o.of_gettextrect_x2();
        if (x2 > inv_layout->il_last_x2) inv_layout->il_last_x2 = x2;
    }
    if (inv_requestor->of_isnested() && !ib_hasnestreport && o.inv_report != nullptr)
        ib_hasnestreport = true;
}

// A tagged object gives the band its colour: resolved and registered as binding does, so a
// system colour never reaches the workbook raw and the expression has its values per row.
void n_fenqar_band::of_setbkcolor(long al_bkcolor, const std::string& as_bkcolorexp) {
    il_bkcolor =
        inv_api != nullptr ? inv_api->of_getcolor(static_cast<int32_t>(al_bkcolor)) : al_bkcolor;
    is_bkcolorexp = as_bkcolorexp;
    if (inv_requestor != nullptr) inv_requestor->of_addexpression(is_bkcolorexp);
}

bool n_fenqar_band::of_existsobject(const std::string& as_name) const {
    // The set holds the names that of_addobject saw, so a named object is found without a walk
    // through the list.
    if (is_objectnames.contains(as_name)) return true;
    // Records made inside the band (the boxes of grid cells) have no name.
    return as_name.empty() && std::any_of(inv_objects.begin(), inv_objects.end(),
                                          [&](const auto& o) { return o->name == as_name; });
}

// --- orderings ------------------------------------------------------------------------------

void n_fenqar_band::of_sortobject_x() {
    stable_order(inv_objects, [](const n_fenqar_object& o) { return std::tuple(o.x1, o.y1); });
}

void n_fenqar_band::of_sortobject_y() {
    stable_order(inv_objects, [](const n_fenqar_object& o) { return std::tuple(o.y1, o.x1); });
}

void n_fenqar_band::of_sortobject_row() {
    // of_refreshrowinfo sorts this way once the rows are mapped again, and of_output then writes
    // the objects in list order.
    stable_order(inv_objects, [](const n_fenqar_object& o) {
        return std::tuple(o.startrow, o.startcol, o.endrow);
    });
}

void n_fenqar_band::of_sortobject_col() {
    stable_order(inv_objects, [](const n_fenqar_object& o) {
        return std::tuple(o.startcol, o.startrow, o.halignment);
    });
}

void n_fenqar_band::of_sortline() {
    stable_order(inv_hlines, [](const n_fenqar_line& l) { return std::tuple(l.y1, l.x1); });
    stable_order(inv_vlines, [](const n_fenqar_line& l) { return std::tuple(l.x1, l.y1); });
}

// --- heading alignment ----------------------------------------------------------------------

void n_fenqar_band::of_adjustposition(n_fenqar_band* anv_detail) {
    // Lines up each heading with the detail column it is named after: the column first widens
    // towards the heading's edges as far as its neighbours allow, then the heading takes the
    // column's edges. This changes the detail band too, both its columns' positions and the order
    // of its objects.
    if (is_name == "detail" || anv_detail == nullptr) return;
    // The searches below step left and right from the column by index, so the objects must stand
    // in order of x.
    anv_detail->of_sortobject_x();
    auto& d = anv_detail->inv_objects;
    const size_t count = d.size();
    for (const auto& heading : inv_objects) {
        n_fenqar_object& a = *heading;
        size_t bi = count;
        for (size_t i = 0; i < count; ++i) {
            const n_fenqar_object& b = *d[i];
            // The name alone is not enough: a heading "price_t" that does not overlap "price"
            // across keeps its place.
            if (a.name == b.name + "_t" && a.x1 < b.x2 && b.x1 < a.x2) {
                bi = i;
                break;
            }
        }
        if (bi == count) continue;
        n_fenqar_object& b = *d[bi];
        long li_x1 = a.x1, li_x2 = a.x2;
        // Looks left for the nearest object that shares some height with the column, and stops the
        // widening at its right edge. With a heading from 100 to 300, a column from 150 to 250 and
        // a neighbour from 20 to 120, li_x1 becomes 120 and so does the column's left edge.
        if (b.x1 > li_x1) {
            for (size_t j = bi; j-- > 0;) {
                const n_fenqar_object& c = *d[j];
                if (c.x2 < li_x1) break;
                if ((c.x1 < li_x1 || c.x1 < b.x1) && c.y2 > b.y1 && c.y1 < b.y2) {
                    if (c.x2 > li_x1) li_x1 = c.x2;
                    break;
                }
            }
        }
        // Columns only widen: had the neighbour ended at 160, inside the column, the left edge
        // would stay at 150.
        if (b.x1 > li_x1) b.x1 = li_x1;
        // The same to the right: a neighbour from 280 to 400 cuts li_x2 from 300 to 280, and the
        // column then ends there.
        if (li_x2 > b.x2) {
            for (size_t j = bi + 1; j < count; ++j) {
                const n_fenqar_object& c = *d[j];
                if (c.x1 > li_x2) break;
                if ((c.x2 > li_x2 || c.x2 > b.x2) && c.y2 > b.y1 && c.y1 < b.y2) {
                    if (c.x1 < li_x2) li_x2 = c.x1;
                    break;
                }
            }
        }
        if (li_x2 > b.x2) b.x2 = li_x2;
        // Copied from the column, not from the limits, so both edges match exactly; in the example
        // the heading shrinks from 100 to 300 down to 120 to 280.
        a.x1 = b.x1;
        a.x2 = b.x2;
    }
}

} // namespace fenqar
