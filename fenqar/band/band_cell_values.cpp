// The value of an object's cell: texts with their line breaks and indents, display values,
// check boxes, numbers and serial dates, and the suppressed repeats of sparse columns.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/utf8.h"
#include "host/datawindow/convert.h"

#include <cmath>

namespace fenqar {

namespace {

const char* const check_mark = "\xE2\x88\x9A"; // √

// A remembered value equals the value of this row: never against a null, never across types.
bool same_value(const host::Value& a, const host::Value& b) {
    return !a.is_null() && !b.is_null() && a == b;
}

// Lone carriage returns become CR LF; true when the text changed.
bool break_lines(std::string& text) {
    // Text that already holds a line feed is left whole: "a\rb" becomes "a\r\nb", but "a\rb\nc"
    // stays as it is and answers false.
    if (text.find('\r') == std::string::npos || text.find('\n') != std::string::npos) return false;
    text = of_replaceall(text, std::string("\r"), std::string("\r\n")).value_or(text);
    return true;
}

// The text stored for a check box with a caption; an absent value is no tick.
std::string checkbox_caption(const n_fenqar_object& o, const std::optional<std::string>& value) {
    if (value && *value == o.checkbox_on) {
        return o.checkbox_lefttext ? o.checkbox_text + "  " + check_mark
                                   : std::string(check_mark) + " " + o.checkbox_text;
    }
    // An unticked or null box still yields its caption, so the cell shows the label without a
    // mark.
    return o.checkbox_text;
}

// The whole value of a ticked box without a caption.
const std::string ticked = std::string(" ") + check_mark + " ";

} // namespace

// Long: one cascade over the object's kinds, each branch writing the cell's value once.
void n_fenqar_band::of_writevalue(n_fenqar_object& anv_object, uint32_t pcell, long al_row,
                                  bool& ab_writevalue, bool& ab_samevalue) {
    // Both flags are cleared before the first early return, so a path that stores nothing never
    // leaves the caller's old values in them.
    ab_writevalue = false;
    ab_samevalue = false;
    if (!inv_api || !inv_requestor) return;
    n_fenqar_helper& api = *inv_api;
    n_fenqar_requestor& rq = *inv_requestor;
    n_fenqar_object& o = anv_object;
    // A repeat is held back only when this row lies strictly above al_row: with 7 here, writing
    // row 7 again stores the value again.
    const long li_lastrow = o.issparse ? o.of_getlastwritevaluerow() : 0;

    // A sparse value repeats the remembered one: it is not stored. Other columns never build
    // the value to compare.
    const bool may_repeat =
        o.issparse && o.priorrowvalue_kept && !rq.of_isdetail_begin() && li_lastrow < al_row;
    // Has a side effect: a hit sets ab_samevalue. The callers therefore test it last, once the
    // value is known to be worth storing.
    auto repeats = [&](const auto& value) {
        if (may_repeat && same_value(o.priorrowvalue, host::Value(value))) {
            ab_samevalue = true;
            return true;
        }
        return false;
    };
    auto store_text = [&](const std::string& text) {
        api.setvalue(pcell, text);
        ab_writevalue = true;
    };
    auto store_number = [&](double number) {
        api.setvalue(pcell, number);
        ab_writevalue = true;
    };
    // Compares again without the detail-begin and last-row tests of may_repeat. At the start of a
    // detail an equal text is thus stored and also reported as the same, and both flags come back
    // true.
    auto remember_text = [&](const std::string& text) {
        if (!o.issparse) return;
        host::Value v(text);
        if (o.priorrowvalue_kept && same_value(o.priorrowvalue, v) && al_row > 1) {
            ab_samevalue = true;
        } else {
            o.priorrowvalue = std::move(v);
            o.priorrowvalue_kept = true;
        }
    };
    // Replaces the remembered value even with a null, and leaves ab_samevalue to repeats. For the
    // rows 5, null, 5 the second 5 is stored again, because a null equals nothing.
    auto remember_typed = [&](host::Value v) {
        if (!o.issparse) return;
        o.priorrowvalue = std::move(v);
        o.priorrowvalue_kept = true;
    };

    if (o.objtype == "text") {
        std::string value =
            o.textexp.empty() ? o.text : rq.of_getexpvalue(o.textexp, o.rowindetail);
        // Must run before the indent below, which skips wrapped texts. The wrap flag is set on the
        // object itself, so it outlasts this call.
        if (break_lines(value)) {
            o.wraptext = true;
            api.settextwrap(pcell, true);
        }
        if (value.empty()) return;
        if (!o.wraptext && o.alignment == "0" && o.spacecharwidth > 0 && inv_layout) {
            // Leading spaces stand in for the distance between the column's left edge and the
            // text. With an offset of 100 and a space width of 30, ceil(3.33) gives 4 spaces; an
            // offset of 30 or less gives none.
            const long offset = o.x1 - inv_layout->of_getcolumn_x1(o.startcol);
            if (o.spacecharwidth < offset) {
                const auto n = static_cast<size_t>(
                    std::ceil(static_cast<double>(offset) / static_cast<double>(o.spacecharwidth)));
                value.insert(0, n, ' ');
            }
        }
        store_text(value);
    } else if (o.isgetdisplayvalue) {
        std::string value =
            rq.of_getdisplayvalue(al_row, o.colid, o.name, o.isclonecolumn, o.editstyle, o.coltype)
                .value_or(std::string());
        // Empty, "?" and "!" display values leave the cell unwritten but are still remembered
        // below, so "A", "?", "A" stores the second "A" again.
        if (value != "?" && value != "!" && !value.empty() && !repeats(value)) store_text(value);
        remember_text(value);
    } else if (o.objtype == "column" || o.objtype == "compute") {
        if (o.coltype.empty()) return;
        // Columns with a positive id are read by number; the others, whose id is zero or less, are
        // read by name.
        const bool by_number = o.colid > 0;
        const host::ValueType type =
            o.coltype == "char" ? host::ValueType::string : host::value_type_of(o.coltype);
        const bool has_caption = o.ischeckbox && !o.checkbox_text.empty();
        if (type == host::ValueType::string) {
            // A null string is read as empty, so from here on the two are treated alike.
            std::string value = (by_number ? rq.of_getitemstring(al_row, o.colid)
                                           : rq.of_getitemstring(al_row, o.name))
                                    .value_or(std::string());
            // The sheet shows what the report shows: never a hidden password, and a masked
            // text with its mask.
            if (o.ispassword)
                value = std::string(host::base::utf8::length(value), '*');
            else if (o.isformattedtext && !value.empty())
                value = rq.of_getitemtext(al_row, o.name);
            // With a caption the raw column value is compared and remembered, not the caption text
            // built from it. An empty value is stored too, as the bare caption.
            if (has_caption) {
                if (!repeats(value)) store_text(checkbox_caption(o, value));
            } else {
                // Without a caption an unticked box turns into an empty text, which the next test
                // leaves unstored.
                if (o.ischeckbox) value = value == o.checkbox_on ? ticked : std::string();
                if (!value.empty()) {
                    break_lines(value);
                    if (!repeats(value)) store_text(value);
                }
            }
            // Has to follow repeats, which needs the previous row's value. The text is remembered
            // in the form that was compared, after any masking, tick or line break change;
            // otherwise equal rows would not match.
            remember_text(value);
        } else if (type == host::ValueType::date || type == host::ValueType::time ||
                   type == host::ValueType::datetime) {
            // The typed value serves the comparison and the serial number goes into the cell. The
            // serial can stay empty although a value was read.
            host::Value read;
            std::optional<double> serial;
            if (type == host::ValueType::datetime) {
                auto v = by_number ? rq.of_getitemdatetime(al_row, o.colid)
                                   : rq.of_getitemdatetime(al_row, o.name);
                if (v) {
                    read = host::Value(*v);
                    serial = api.of_getdoublevalue(*v);
                }
            } else if (type == host::ValueType::date) {
                auto v = by_number ? rq.of_getitemdate(al_row, o.colid)
                                   : rq.of_getitemdate(al_row, o.name);
                if (v) {
                    read = host::Value(*v);
                    serial = api.of_getdoublevalue(*v);
                }
            } else {
                auto v = by_number ? rq.of_getitemtime(al_row, o.colid)
                                   : rq.of_getitemtime(al_row, o.name);
                if (v) {
                    read = host::Value(*v);
                    serial = api.of_getdoublevalue(*v);
                }
            }
            if (!read.is_null() && !repeats(read)) {
                if (serial) {
                    store_number(*serial);
                } else {
                    // A day the spreadsheet cannot count (before 1900) shows as its text.
                    store_text(
                        rq.of_gettext(al_row, o.name, o.coltype, o.format).value_or(std::string()));
                }
            }
            // A null is remembered under the column's own type and ends a run of repeats: the next
            // date or time is stored even if it equals the one before the null.
            remember_typed(read.is_null() ? host::Value::null(type) : read);
        } else {
            std::optional<double> number = by_number ? rq.of_getitemnumber(al_row, o.colid)
                                                     : rq.of_getitemnumber(al_row, o.name);
            host::Value read =
                number ? host::Value(*number) : host::Value::null(host::ValueType::number);
            if (o.ischeckbox) {
                std::optional<std::string> text;
                // checkbox_on is a text, so the number is compared in its text form. A null leaves
                // the text absent, which counts as not ticked.
                if (number) text = host::to_text(read);
                if (has_caption) {
                    // A null never counts as a repeat, so every null row of a captioned box stores
                    // its caption.
                    if (!repeats(read)) store_text(checkbox_caption(o, text));
                } else if (text && *text == o.checkbox_on) {
                    if (!repeats(read)) store_text(ticked);
                }
            } else if (number && !repeats(read)) {
                store_number(*number);
            }
            // The value is moved away here, so nothing after this line may use it.
            remember_typed(std::move(read));
        }
    } else {
        return;
    }
    // Moves on only when something was stored. If row 3 is written and rows 4 and 5 repeat it,
    // this stays at 3, the row that holds the visible value.
    if (o.issparse && ab_writevalue) o.lastwritevaluerow = al_row;
}

} // namespace fenqar
