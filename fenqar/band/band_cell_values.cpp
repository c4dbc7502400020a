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
    return o.checkbox_text;
}

// The whole value of a ticked box without a caption.
const std::string ticked = std::string(" ") + check_mark + " ";

// Working values of one cell's value: where it goes, what the sparse column remembers, and
// what was done.
struct CellValue {
    n_fenqar_helper& api;
    n_fenqar_requestor& rq;
    n_fenqar_object& o;
    uint32_t cell;
    long row;
    // A sparse value may repeat the remembered one; other columns never build the value to
    // compare.
    bool may_repeat = false;
    bool written = false; // a value was stored
    bool same = false;    // the value repeats the remembered one

    // A repeated sparse value is not stored.
    template <class V>
    bool repeats(const V& value) {
        if (!may_repeat || !same_value(o.priorrowvalue, host::Value(value))) return false;
        same = true;
        return true;
    }
    void store(const std::string& text) {
        api.setvalue(cell, text);
        written = true;
    }
    void store(double number) {
        api.setvalue(cell, number);
        written = true;
    }
    void remember_text(const std::string& text) {
        if (!o.issparse) return;
        host::Value v(text);
        if (o.priorrowvalue_kept && same_value(o.priorrowvalue, v) && row > 1) {
            same = true;
        } else {
            o.priorrowvalue = std::move(v);
            o.priorrowvalue_kept = true;
        }
    }
    void remember_typed(host::Value v) {
        if (!o.issparse) return;
        o.priorrowvalue = std::move(v);
        o.priorrowvalue_kept = true;
    }
};

// A text object's text or the value of its expression, line breaks made whole, a left-aligned
// text indented by spaces as far as it stands right of its column's edge.
void text_value(CellValue& w, const n_fenqar_layout* layout) {
    n_fenqar_object& o = w.o;
    std::string value = o.textexp.empty() ? o.text : w.rq.of_getexpvalue(o.textexp, o.rowindetail);
    if (break_lines(value)) {
        o.wraptext = true;
        w.api.settextwrap(w.cell, true);
    }
    if (value.empty()) return;
    if (!o.wraptext && o.alignment == "0" && o.spacecharwidth > 0 && layout) {
        const long offset = o.x1 - layout->of_getcolumn_x1(o.startcol);
        if (o.spacecharwidth < offset) {
            const auto n = static_cast<size_t>(
                std::ceil(static_cast<double>(offset) / static_cast<double>(o.spacecharwidth)));
            value.insert(0, n, ' ');
        }
    }
    w.store(value);
}

// The text a code table or list shows for the value; the host's "?" and "!" are none.
void display_value(CellValue& w) {
    const n_fenqar_object& o = w.o;
    std::string value =
        w.rq.of_getdisplayvalue(w.row, o.colid, o.name, o.isclonecolumn, o.editstyle, o.coltype)
            .value_or(std::string());
    if (value != "?" && value != "!" && !value.empty() && !w.repeats(value)) w.store(value);
    w.remember_text(value);
}

// A character value as the report shows it: never a hidden password, a masked text with its
// mask, a check box as its caption or tick.
void string_value(CellValue& w) {
    const n_fenqar_object& o = w.o;
    std::string value =
        (o.colid > 0 ? w.rq.of_getitemstring(w.row, o.colid) : w.rq.of_getitemstring(w.row, o.name))
            .value_or(std::string());
    if (o.ispassword)
        value = std::string(host::base::utf8::length(value), '*');
    else if (o.isformattedtext && !value.empty())
        value = w.rq.of_getitemtext(w.row, o.name);
    if (o.ischeckbox && !o.checkbox_text.empty()) {
        if (!w.repeats(value)) w.store(checkbox_caption(o, value));
    } else {
        if (o.ischeckbox) value = value == o.checkbox_on ? ticked : std::string();
        if (!value.empty()) {
            break_lines(value);
            if (!w.repeats(value)) w.store(value);
        }
    }
    w.remember_text(value);
}

// A day, a time of day or both as the serial number the sheet counts in; a day the sheet
// cannot count (before 1900) as its text.
void day_value(CellValue& w) {
    const n_fenqar_object& o = w.o;
    const bool by_number = o.colid > 0;
    host::Value read;
    std::optional<double> serial;
    auto take = [&](const auto& v) {
        if (!v) return;
        read = host::Value(*v);
        serial = w.api.of_getdoublevalue(*v);
    };
    if (o.valuetype == host::ValueType::datetime)
        take(by_number ? w.rq.of_getitemdatetime(w.row, o.colid)
                       : w.rq.of_getitemdatetime(w.row, o.name));
    else if (o.valuetype == host::ValueType::date)
        take(by_number ? w.rq.of_getitemdate(w.row, o.colid) : w.rq.of_getitemdate(w.row, o.name));
    else
        take(by_number ? w.rq.of_getitemtime(w.row, o.colid) : w.rq.of_getitemtime(w.row, o.name));
    if (!read.is_null() && !w.repeats(read)) {
        if (serial)
            w.store(*serial);
        else
            w.store(w.rq.of_gettext(w.row, o.name, o.coltype, o.format).value_or(std::string()));
    }
    w.remember_typed(read.is_null() ? host::Value::null(o.valuetype) : read);
}

// A number, or a numeric check box as its caption or tick.
void number_value(CellValue& w) {
    const n_fenqar_object& o = w.o;
    std::optional<double> number =
        o.colid > 0 ? w.rq.of_getitemnumber(w.row, o.colid) : w.rq.of_getitemnumber(w.row, o.name);
    host::Value read = number ? host::Value(*number) : host::Value::null(host::ValueType::number);
    if (o.ischeckbox) {
        std::optional<std::string> text;
        if (number) text = host::to_text(read);
        if (!o.checkbox_text.empty()) {
            if (!w.repeats(read)) w.store(checkbox_caption(o, text));
        } else if (text && *text == o.checkbox_on) {
            if (!w.repeats(read)) w.store(ticked);
        }
    } else if (number && !w.repeats(read)) {
        w.store(*number);
    }
    w.remember_typed(std::move(read));
}

// The value of a column or computed field, by its type.
void item_value(CellValue& w) {
    switch (w.o.valuetype) {
    case host::ValueType::null_type:
        return;
    case host::ValueType::string:
        string_value(w);
        return;
    case host::ValueType::date:
    case host::ValueType::time:
    case host::ValueType::datetime:
        day_value(w);
        return;
    default:
        number_value(w);
        return;
    }
}

} // namespace

void n_fenqar_band::of_writevalue(n_fenqar_object& anv_object, uint32_t pcell, long al_row,
                                  bool& ab_writevalue, bool& ab_samevalue) {
    ab_writevalue = false;
    ab_samevalue = false;
    if (!inv_api || !inv_requestor) return;
    n_fenqar_object& o = anv_object;
    CellValue w{*inv_api, *inv_requestor, o, pcell, al_row};
    w.may_repeat = o.issparse && o.priorrowvalue_kept && !w.rq.of_isdetail_begin() &&
                   o.of_getlastwritevaluerow() < al_row;
    const n_fenqar_object::kind kind = o.of_cellkind();
    if (kind == n_fenqar_object::kind::text)
        text_value(w, inv_layout);
    else if (o.isgetdisplayvalue)
        display_value(w);
    else if (kind == n_fenqar_object::kind::item)
        item_value(w);
    else
        return;
    ab_writevalue = w.written;
    ab_samevalue = w.same;
    if (o.issparse && w.written) o.lastwritevaluerow = al_row;
}

} // namespace fenqar
