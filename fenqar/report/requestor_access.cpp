// Report access: binding and kind dispatch, items, item text and display values, properties and
// expressions, the expression cache, formats and text utilities.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/text.h"
#include "host/datawindow/expr/format.h"
#include "host/datawindow/expr/locale.h"
#include "host/datawindow/expr/text.h"

#include <charconv>
#include <cmath>

namespace fenqar {

namespace {

// These are the values the item getters give for a row out of range or an unbound adapter. The
// third is built from the first two, so it must stay below them: objects in one file are
// initialised in the order they are defined.
const host::Date empty_date{1900, 1, 1};
const host::Time empty_time{0, 0, 0, 0};
const host::DateTime empty_datetime{empty_date, empty_time};

bool is_quote(char c) {
    return c == '\'' || c == '"';
}

// One enclosing pair of equal quotes removed.
std::string unquoted(std::string s) {
    // Only an equal pair goes, and only one layer of it: "abc" loses its quotes, while text
    // opening with an apostrophe and closing with a double quote stays whole. The size test keeps
    // a lone quote from counting as both ends of a pair.
    if (s.size() >= 2 && is_quote(s.front()) && s.front() == s.back())
        return s.substr(1, s.size() - 2);
    if (s.size() == 1 && is_quote(s.front())) return {};
    return s;
}

// These answers count as no value for of_getproperty, of_evaluate and the expression cache, which
// turn them into an empty string so that the mark itself is not shown as data.
bool no_value(const std::string& s) {
    return s.empty() || s == "!" || s == "?";
}

// An expression as it is sent and keyed: trimmed, literals in double quotes. No enclosing pair
// is removed, since the split of a Describe answer has taken the only one the host adds: what
// is left at both ends belongs to the expression ('Total' is the text Total). A lone quote is
// no expression.
std::string expression_text(const std::string& expression) {
    std::string text(host::base::trim(expression, host::base::spaces));
    if (text.size() == 1 && is_quote(text.front())) return {};
    return requote_literals(text);
}

// A search with rfind from position 0 tests just the start of the text. So "header[2]" passes,
// while "header.1" fails both tests and of_getproperty leaves its expression to be evaluated per
// row.
bool in_page_header(const std::string& band) {
    // "header" and the crosstab headers "header[n]"; a group header is "header.n".
    return band == "header" || band.rfind("header[", 0) == 0;
}

} // namespace

// The expression travels inside an apostrophe literal, so each apostrophe and each tilde in it
// gets a tilde in front. For row 3, a = 'x' becomes Evaluate('a = ~'x~'', 3). Without the escape
// the first inner apostrophe would end the literal early. Double quotes need none here.
std::string evaluate_request(const std::string& expression, long row) {
    std::string escaped;
    escaped.reserve(expression.size() + 8);
    for (char c : expression) {
        if (c == '~' || c == '\'') escaped += '~';
        escaped += c;
    }
    return "Evaluate('" + escaped + "', " + std::to_string(row) + ")";
}

// Rewrites apostrophe literals as double-quoted ones in one pass and copies text outside literals
// unchanged. The opening quote is remembered, so the other kind of quote does not end the literal:
// 'a"b' becomes "a~"b". A literal left open at the end of the text gets no closing quote.
std::string requote_literals(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    char quote = 0; // the quote of the literal we are in
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!quote) {
            if (is_quote(c)) {
                quote = c;
                out += '"';
            } else {
                out += c;
            }
            continue;
        }
        // The pair is copied whole, so a tilde-escaped quote stays escaped. A tilde that is the
        // last character has no partner and falls through to the plain copy below.
        if (c == '~' && i + 1 < text.size()) {
            out += c;
            out += text[++i]; // an escaped character never ends the literal
        } else if (c == quote) {
            quote = 0;
            out += '"';
        } else if (c == '"') {
            out += "~\""; // a double quote inside an apostrophe literal
        } else {
            out += c;
        }
    }
    return out;
}

// Builds the normal form under which equal expressions share one cache record: trimmed, literals
// in double quotes, and, outside literals, lower case with runs of spaces cut to one. If(A  = 'X
// Y', 1, 0) gives if(a = "X Y", 1, 0). Text in literals keeps its case and spacing, since changing
// it would change the result.
std::string expression_key(const std::string& expression) {
    std::string text = expression_text(expression);
    std::string key;
    key.reserve(text.size());
    // One flag is enough for literals because expression_text has already turned their delimiters
    // into double quotes, so an apostrophe met here has no meaning of its own.
    bool literal = false, blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (literal) {
            key += c;
            if (c == '~' && i + 1 < text.size()) {
                key += text[++i];
            } else if (c == '"') {
                literal = false;
            }
            continue;
        }
        if (c == ' ') {
            if (!blank) key += c;
            blank = true;
            continue;
        }
        // Any character other than a space ends the run, an opening quote included, so a single
        // space after a closed literal is kept.
        blank = false;
        if (c == '"') literal = true;
        key += host::base::lower_ascii(c);
    }
    return key;
}

n_fenqar_requestor::n_fenqar_requestor() = default;

// The members' declaration order carries the teardown order.
n_fenqar_requestor::~n_fenqar_requestor() = default;

// Call this before of_setrequestor: ib_child decides there whether the layout receives this
// report's row count and nested flag. reset_binding leaves the flag and the four coordinates
// alone, so they survive a new binding.
void n_fenqar_requestor::of_setchild(long al_x, long al_y, long al_x2, long al_y2) {
    ib_child = true;
    il_x = al_x;
    il_y = al_y;
    il_x2 = al_x2;
    il_y2 = al_y2;
}

// The dispatched operations reach the report through here. ipo_type picks the one handle in use,
// and a kind of 0 gives null, which is how a refused binding makes those operations return their
// fallback answers.
host::ReportObject* n_fenqar_requestor::report() const {
    switch (ipo_type) {
    case kind_datawindow:
        return idw_requestor.get();
    case kind_datastore:
        return ids_requestor.get();
    case kind_datawindowchild:
        return idwc_requestor.get();
    default:
        return nullptr;
    }
}

void n_fenqar_requestor::reset_binding() {
    inv_bands.clear();
    inv_exps.clear();
    inv_childreports.clear();
    inv_nestreports.clear();
    // Rows count from 1, so 0 matches no real row and the first of_updateexpvalues after a binding
    // does its work instead of taking the values as current.
    il_lastexpupdaterow = 0;
    ib_nested = false;
    ii_grouplevels = 0;
    ii_headercount = 0;
    ii_rows_per_detail = 1;
    ib_groupnewpage.clear();
    il_header_beginy = 60000;
    is_header_beginband = "header";
    ii_firstcolumn = 30000;
    ii_lastcolumn = 0;
}

// --- binding ------------------------------------------------------------------------------

int n_fenqar_requestor::of_setrequestor(host::PowerObject* apo,
                                        std::unique_ptr<n_fenqar_progress>& anv_progress) {
    // The checks are repeated in the overload below, but they must also stand here: a wrong object
    // is turned away before the current layout is dropped, so the earlier binding remains usable.
    if (!host::is_valid(apo)) return -1;
    int kind = apo->type_of();
    if (kind != kind_datawindow && kind != kind_datastore && kind != kind_datawindowchild)
        return -1;
    iu_ownlayout.reset();
    inv_layout = nullptr;
    // A progress object made here belongs to the caller through the reference. The adapter keeps
    // just a raw pointer to it, so the caller must keep it alive as long as the adapter is bound.
    if (!anv_progress) anv_progress = std::make_unique<n_fenqar_progress>();
    iu_ownlayout = std::make_unique<n_fenqar_layout>();
    if (of_setrequestor(apo, anv_progress.get(), iu_ownlayout.get()) != 1) {
        // The binding may have stored the layout pointer before its last step failed, so pointer
        // and owner are cleared together; otherwise inv_layout would point to a destroyed layout.
        iu_ownlayout.reset();
        inv_layout = nullptr;
        return -1;
    }
    // These column steps belong to the overload that owns its layout. The overload taking a
    // caller's layout does not run them.
    of_registcolumninfo();
    inv_layout->of_getcolumninfo();
    of_getcolrowinfo();
    of_updatecolumninfo();
    return 1;
}

int n_fenqar_requestor::of_setrequestor(host::PowerObject* apo, n_fenqar_progress* anv_progress,
                                        n_fenqar_layout* anv_layout) {
    if (!host::is_valid(apo)) return -1;
    const int kind = apo->type_of();
    if (kind != kind_datawindow && kind != kind_datastore && kind != kind_datawindowchild)
        return -1;
    // A second binding starts from nothing: no band, expression or child of the first stays,
    // and a refused one leaves the adapter unbound rather than half bound.
    reset_binding();
    // All three handles are cleared, not just the one of the new kind, so that after a change of
    // kind no handle to the former report is left.
    idw_requestor = {};
    ids_requestor = {};
    idwc_requestor = {};
    inv_progress = nullptr;
    inv_layout = nullptr;
    ipo_type = kind;
    // The cast gives null if the object reports a kind its class does not match. The null test on
    // report() just below catches that and takes the kind back to 0.
    switch (ipo_type) {
    case kind_datawindow:
        idw_requestor = dynamic_cast<host::DataWindow*>(apo);
        break;
    case kind_datastore:
        ids_requestor = dynamic_cast<host::DataStore*>(apo);
        break;
    default:
        idwc_requestor = dynamic_cast<host::DataWindowChild*>(apo);
        break;
    }
    host::ReportObject* r = report();
    if (!r) {
        ipo_type = 0;
        return -1;
    }
    // The count is taken once. The item getters and of_updateexpvalues check rows against this
    // number and do not ask the report again.
    il_rowcount = r->row_count();

    // This needs ipo_type and the handle already set, because of_describe goes through report().
    // Of the whole numbers from 0 up, the test lets 0, 1, 3, 4 and 5 through. A refusal sets the
    // kind to 0, which unbinds the adapter.
    is_processing = of_describe("DataWindow.Processing");
    if (is_processing == "2" || whole_number(is_processing) > 5) {
        ipo_type = 0;
        return -1;
    }

    // The adapter notes its own nesting in every case, but a child does not write to the layout
    // passed in: its flag and row count would replace those of the report around it.
    if (of_describe("DataWindow.Nested") == "yes") {
        ib_nested = true;
        if (!ib_child && anv_layout) anv_layout->of_setnested(true);
    }
    if (!ib_child && anv_layout) anv_layout->of_setrowcount(il_rowcount);
    // Both pointers are stored after the kind checks have passed and before the last two steps, so
    // those steps already run with the progress and layout of this binding.
    inv_progress = anv_progress;
    inv_layout = anv_layout;
    of_getdwinfo();
    return of_getobjects() == 1 ? 1 : -1;
}

// The helper passed in is not owned and must outlive its use here. Passing null makes the next
// of_getwinapi create an own one.
void n_fenqar_requestor::of_setwinapi(n_fenqar_helper* anv_api) {
    inv_api = anv_api;
}

n_fenqar_helper* n_fenqar_requestor::of_getwinapi() {
    if (!inv_api) {
        iu_ownapi = std::make_unique<n_fenqar_helper>();
        inv_api = iu_ownapi.get();
    }
    return inv_api;
}

// --- dispatched report operations ---------------------------------------------------------

std::string n_fenqar_requestor::of_describe(const std::string& as_syntax) {
    // The enclosing quote pair is removed here, which suits property answers. Evaluated data goes
    // through evaluate_answer instead, where quotes at both ends may be part of the value.
    host::ReportObject* r = report();
    return r ? unquoted(r->describe(as_syntax)) : std::string();
}

std::string n_fenqar_requestor::of_describe(const std::string& as_name,
                                            const std::string& as_property) {
    return of_describe(as_name + "." + as_property);
}

std::string n_fenqar_requestor::of_modify(const std::string& as_syntax) {
    host::ReportObject* r = report();
    // An empty answer from Modify means success, so an unbound adapter must answer "!" to be seen
    // as a failure.
    return r ? r->modify(as_syntax) : std::string("!");
}

long n_fenqar_requestor::of_findgroupchange(long al_row, int ai_level) {
    host::ReportObject* r = report();
    return r ? r->find_group_change(al_row, ai_level) : 0;
}

void n_fenqar_requestor::of_setrow(long al_row) {
    if (host::ReportObject* r = report()) r->set_row(al_row);
}

void n_fenqar_requestor::of_groupcalc() {
    if (host::ReportObject* r = report()) r->group_calc();
}

int n_fenqar_requestor::of_clipboard(const std::string& as_name) {
    host::ReportObject* r = report();
    if (!r) return -1;
    if (ipo_type != kind_datawindowchild) return r->clipboard(as_name);
    // A child report's graph is copied from a report of its own definition.
    host::DataStore temporary;
    temporary.create(r->describe("DataWindow.Syntax"));
    return temporary.clipboard(as_name);
}

// When unbound, adwc is left as it was, so a caller that tests the pointer must set it to null
// beforehand, as of_getdisplayvalue does.
int n_fenqar_requestor::of_getchild(const std::string& as_name, host::DataWindowChild*& adwc) {
    host::ReportObject* r = report();
    return r ? r->get_child(as_name, adwc) : -1;
}

// --- items --------------------------------------------------------------------------------

// Every getter: a row outside the rows counted at binding, or no valid kind, gives the empty
// value of its type; otherwise the report's value, null included. The three kinds share one
// engine, so reading by number through the typed getter gives what the data property gives.
#define FENQAR_ITEM_GETTER(name, type, empty, getter, key_type, key)                               \
    std::optional<type> n_fenqar_requestor::name(long al_row, key_type key) {                      \
        if (al_row < 1 || al_row > il_rowcount) return empty;                                      \
        host::ReportObject* r = report();                                                          \
        if (!r) return empty;                                                                      \
        return r->getter(al_row, key);                                                             \
    }

// The getters come in two sets, by name and by column number, told apart by the type of the key.
// The empty value is not null: with 10 rows counted at binding, of_getitemnumber for row 11 gives
// 0.0, while a null column in row 5 gives an empty optional.
FENQAR_ITEM_GETTER(of_getitemnumber, double, 0.0, get_item_number, const std::string&, as_name)
FENQAR_ITEM_GETTER(of_getitemstring, std::string, std::string(), get_item_string,
                   const std::string&, as_name)
FENQAR_ITEM_GETTER(of_getitemdatetime, host::DateTime, empty_datetime, get_item_datetime,
                   const std::string&, as_name)
FENQAR_ITEM_GETTER(of_getitemdate, host::Date, empty_date, get_item_date, const std::string&,
                   as_name)
FENQAR_ITEM_GETTER(of_getitemtime, host::Time, empty_time, get_item_time, const std::string&,
                   as_name)
FENQAR_ITEM_GETTER(of_getitemnumber, double, 0.0, get_item_number, int, ai_column)
FENQAR_ITEM_GETTER(of_getitemstring, std::string, std::string(), get_item_string, int, ai_column)
FENQAR_ITEM_GETTER(of_getitemdatetime, host::DateTime, empty_datetime, get_item_datetime, int,
                   ai_column)
FENQAR_ITEM_GETTER(of_getitemdate, host::Date, empty_date, get_item_date, int, ai_column)
FENQAR_ITEM_GETTER(of_getitemtime, host::Time, empty_time, get_item_time, int, ai_column)
#undef FENQAR_ITEM_GETTER

// --- item text and display values ---------------------------------------------------------

namespace {

// Chooses the getter by the exact type name and wraps the result, keeping null as an empty
// optional. Types not listed are read as numbers, so the caller must pass the bare "char";
// "char(20)" would end in the number getter.
std::optional<host::Value> typed_item(n_fenqar_requestor& a, long row, const std::string& name,
                                      const std::string& coltype) {
    auto wrap = [](auto v) -> std::optional<host::Value> {
        if (!v) return std::nullopt;
        return host::Value(*v);
    };
    if (coltype == "char") return wrap(a.of_getitemstring(row, name));
    if (coltype == "datetime") return wrap(a.of_getitemdatetime(row, name));
    if (coltype == "date") return wrap(a.of_getitemdate(row, name));
    if (coltype == "time") return wrap(a.of_getitemtime(row, name));
    return wrap(a.of_getitemnumber(row, name));
}

// The data value of a drop-down row equals the stored value: numbers as numbers, other values
// of one type as themselves, values of different types by their texts.
bool same_value(const host::Value& a, const host::Value& b, const host::expr::Locale& loc) {
    // Null matches nothing, not even another null, so a null data value in a drop-down row is not
    // found.
    if (a.is_null() || b.is_null()) return false;
    // This comes before the comparison of types so that two numeric values of different types can
    // still match by amount.
    if (a.is_numeric() && b.is_numeric()) return a.num() == b.num();
    auto dated = [](const host::Value& v) {
        return v.type() == host::ValueType::date || v.type() == host::ValueType::datetime;
    };
    // A date is widened to a datetime with a default time part. It therefore equals a datetime of
    // the same day only if that one's time is the default too.
    if (dated(a) && dated(b)) {
        host::DateTime x =
            a.type() == host::ValueType::date ? host::DateTime{a.date(), {}} : a.datetime();
        host::DateTime y =
            b.type() == host::ValueType::date ? host::DateTime{b.date(), {}} : b.datetime();
        return x == y;
    }
    if (a.type() == b.type()) return host::expr::compare(a, b) == 0;
    return host::expr::default_text(a, loc) == host::expr::default_text(b, loc);
}

} // namespace

std::optional<std::string> n_fenqar_requestor::of_gettext(long al_row, const std::string& as_name,
                                                          const std::string& as_coltype,
                                                          const std::string& as_format) {
    // Text is returned without formatting, and a null string stays null. For the other types a
    // null becomes an empty string two lines down, so a caller can tell null from empty for "char"
    // alone.
    if (as_coltype == "char") return of_getitemstring(al_row, as_name);
    std::optional<host::Value> v = typed_item(*this, al_row, as_name, as_coltype);
    if (!v) return std::string();
    host::ReportObject* r = report();
    const host::expr::Locale& loc = r ? r->locale() : host::expr::default_locale();
    std::string plain = host::expr::default_text(*v, loc);
    // A text format with @ or a format containing "general", in any case of letters, is not
    // applied; the default text in the report's locale is used.
    if (as_format.find('@') != std::string::npos ||
        host::base::lower_ascii(as_format).find("general") != std::string::npos)
        return plain;
    std::string formatted = host::expr::format_value(*v, as_format, loc).text;
    // A format that yields nothing falls back to the default text, so a value that is present does
    // not turn into a blank.
    return formatted.empty() ? plain : formatted;
}

std::string n_fenqar_requestor::of_getitemtext(long al_row, const std::string& as_name) {
    host::ReportObject* r = report();
    return r ? r->get_item_text(al_row, as_name) : std::string();
}

std::optional<std::string>
n_fenqar_requestor::of_getdisplayvalue(long al_row, std::optional<int> ai_colid,
                                       const std::string& as_name, std::optional<bool> ab_isclone,
                                       const std::optional<std::string>& as_editstyle,
                                       const std::string& as_coltype) {
    // There are two ways to the display value. For a cloned drop-down the row is looked up in the
    // child report here; in all other cases the report itself is asked through LookUpDisplay.
    if (ab_isclone.value_or(false) && as_editstyle && *as_editstyle == "dddw") {
        std::optional<host::Value> value = typed_item(*this, al_row, as_name, as_coltype);
        host::ReportObject* r = report();
        const host::expr::Locale& loc = r ? r->locale() : host::expr::default_locale();
        std::optional<std::string> text;
        if (value) {
            text = as_coltype == "char" ? value->str() : host::expr::default_text(*value, loc);
        }
        std::string data_column = of_describe(as_name + ".DDDW.DataColumn");
        std::string display_column = of_describe(as_name + ".DDDW.DisplayColumn");
        // The stored text is the answer when there is nothing to look up: a null or empty value,
        // the same column for data and display, or no usable data column. A null value is returned
        // as null.
        if (!text || text->empty() || data_column == display_column || data_column.empty() ||
            data_column == "!")
            return text;
        // The return code of of_getchild is not looked at; the validity test on this pointer
        // decides, so it must start as null.
        host::DataWindowChild* child = nullptr;
        of_getchild(as_name, child);
        if (!host::is_valid(child)) return text;
        // The stored value is compared as a value, never spliced into a search expression, so
        // quotes, tildes or expression text in it find their own row and no other.
        long found = 0;
        // The loop stops at the first match, so among rows with the same data value the lowest one
        // supplies the display text.
        for (long row = 1, n = child->row_count(); row <= n && found == 0; ++row)
            if (same_value(*value, child->get_item(row, data_column), loc)) found = row;
        if (found < 1) return text;
        // The display column is evaluated in the child, at the child's row, not at al_row. With
        // display column name and a match in row 4 the request is Evaluate('name', 4).
        return child->describe(evaluate_request(display_column, found));
    }
    // A column number of 1 or more takes precedence over the name. Column 3 in row 7 sends
    // Evaluate('LookUpDisplay(#3) ', 7); a missing number or one below 1 sends the name.
    std::string column = (ai_colid && *ai_colid >= 1) ? "#" + std::to_string(*ai_colid) : as_name;
    return evaluate_answer("Evaluate('LookUpDisplay(" + column + ") ', " + std::to_string(al_row) +
                           ")");
}

// --- properties and expressions -----------------------------------------------------------

void n_fenqar_requestor::of_getproperty(const std::string& as_property, std::string& as_value,
                                        std::string& as_exp) {
    as_value = of_describe(as_property);
    as_exp.clear();
    if (no_value(as_value)) {
        as_value.clear();
        return;
    }
    // A property with an expression is answered as value, tab, expression. From 0, a tab and if(a
    // > 1, 255, 0), as_value becomes 0 and as_exp the rest. The expression is copied out before
    // as_value is cut at the tab, since the cut discards it.
    size_t tab = as_value.find('\t');
    if (tab != std::string::npos) {
        as_exp = as_value.substr(tab + 1);
        if (!as_exp.empty() && as_exp.back() == '"') {
            as_exp.pop_back();
            as_exp = host::base::trim(as_exp, host::base::spaces);
        }
        as_value.resize(tab);
        if (!as_exp.empty() && as_exp.front() == '"') as_exp.erase(0, 1);
    }
    as_value = host::base::trim(as_value, host::base::spaces);
    // An expression that is just a number needs no evaluation: 0, a tab and 255 gives the value
    // 255 and an empty expression, so nothing is evaluated or cached for it.
    if (!as_exp.empty() && is_number(as_exp)) {
        as_value = host::base::trim(as_exp, host::base::spaces);
        as_exp.clear();
    }
}

void n_fenqar_requestor::of_getproperty(const std::string& as_name, const std::string& as_property,
                                        std::string& as_value, std::string& as_exp) {
    of_getproperty(as_name + "." + as_property, as_value, as_exp);
    // Expressions in these bands are settled now: page header, foreground and background at row 1,
    // summary and footer at the last row. The answer replaces the static value and the expression
    // is cleared. Without rows there is nothing to evaluate on, so the expression stays.
    if (!as_exp.empty() && of_rowcount() >= 1) {
        std::string band = of_describe(as_name + ".Band");
        // Group headers are written once per group, so their expressions stay per row.
        if (in_page_header(band) || band == "foreground" || band == "background") {
            as_value = of_evaluate(1, as_exp);
            as_exp.clear();
        } else if (band == "summary" || band == "footer") {
            as_value = of_evaluate(of_rowcount(), as_exp);
            as_exp.clear();
        }
    }
    // What is still an expression depends on the row and is registered for the cache. as_exp comes
    // back as the cache key, ready for of_getexpvalue. A visible expression is neither registered
    // nor rewritten.
    if (!as_exp.empty() && host::base::lower_ascii(as_property) != "visible")
        of_addexpression(as_exp);
}

// Evaluates at once, without reading or filling the cache. An answer that stands for no value
// comes back as an empty string.
std::string n_fenqar_requestor::of_evaluate(long al_row, std::string as_exp) {
    std::string answer = evaluate_answer(evaluate_request(expression_text(as_exp), al_row));
    return no_value(answer) ? std::string() : answer;
}

std::string n_fenqar_requestor::evaluate_answer(const std::string& as_request) const {
    // The answer is passed on as the report gives it, without removing quotes, because a value
    // such as "abc" may hold them as data.
    host::ReportObject* r = report();
    return r ? r->describe(as_request) : std::string();
}

// --- expression value cache ---------------------------------------------------------------

void n_fenqar_requestor::of_addexpression(std::string& as_exp) {
    std::string key = expression_key(as_exp);
    // The key is written back before the search, so a caller whose expression is already
    // registered gets it as well. Amount * 2 and amount  * 2 both come back as amount * 2 and
    // share one record.
    as_exp = key;
    if (key.empty()) return;
    for (const auto& e : inv_exps)
        if (e->expression == key) return;
    auto record = std::make_unique<n_fenqar_expression>();
    record->expression = key;
    inv_exps.push_back(std::move(record));
}

void n_fenqar_requestor::of_updateexpvalues(long al_row) {
    // A repeated call for the same row does nothing, which spares one evaluation per expression
    // and row. Expressions must therefore be registered before the call for a row; one added
    // afterwards stays without values until a call with another row.
    if (al_row == il_lastexpupdaterow) return;
    il_lastexpupdaterow = al_row;
    const auto rows = static_cast<size_t>(std::max(ii_rows_per_detail, 1));
    for (const auto& e : inv_exps) {
        if (e->is_values.size() < rows) e->is_values.resize(rows);
        for (size_t k = 0; k < rows; ++k) {
            // Slot k holds row al_row + k. With three rows per detail, al_row 7 and 8 rows in all,
            // slots 0 and 1 take rows 7 and 8, and slot 2, which would be row 9, is cleared.
            long row = al_row + static_cast<long>(k);
            // A row past the last has no value: an earlier detail line's must not show.
            if (row > il_rowcount) {
                e->is_values[k].clear();
                continue;
            }
            // The stored key is sent as it is: it was normalised at registration, so it needs no
            // second pass through expression_text.
            std::string answer = evaluate_answer(evaluate_request(e->expression, row));
            e->is_values[k] = no_value(answer) ? std::string() : answer;
        }
    }
}

std::string n_fenqar_requestor::of_getexpvalue(const std::string& as_exp,
                                               int ai_rowindetail) const {
    // as_exp must be the key that of_addexpression wrote back, since the comparison is exact.
    // ai_rowindetail counts from 1, so 2 reads slot 1. An unknown expression, a number out of
    // range or a record not yet filled gives an empty string.
    for (const auto& e : inv_exps) {
        if (e->expression != as_exp) continue;
        if (ai_rowindetail >= 1 && e->is_values.size() >= static_cast<size_t>(ai_rowindetail))
            return e->is_values[static_cast<size_t>(ai_rowindetail) - 1];
        return {};
    }
    return {};
}

// --- formats and text utilities -----------------------------------------------------------

void n_fenqar_requestor::of_dataformat(std::string& as_format, std::string& as_exp,
                                       const std::string& as_coltype) {
    // Going through of_getwinapi rather than inv_api guarantees a helper even if none was set. The
    // formats below are filled by position, so their order must follow the fields of
    // LocaleFormats.
    n_fenqar_helper* api = of_getwinapi();
    LocaleFormats locale{api->of_get_shortdateformat(), api->of_get_longdateformat(),
                         api->of_get_timeformat(), api->of_get_decimalformat(),
                         api->of_get_currentformat()};
    // The namespace must be written out here and in the text utilities below: inside a member, the
    // plain name finds the member functions of that name and hides the free one.
    fenqar::of_dataformat(as_format, as_exp, as_coltype, locale);
}

std::optional<long> n_fenqar_requestor::of_parsetoarray(const ostring& as_source,
                                                        const ostring& as_delimiter,
                                                        std::vector<std::string>& as_array) const {
    return fenqar::of_parsetoarray(as_source, as_delimiter, as_array);
}

std::optional<long> n_fenqar_requestor::of_lastpos(const ostring& as_source,
                                                   const ostring& as_target,
                                                   std::optional<long> al_start) const {
    return fenqar::of_lastpos(as_source, as_target, al_start);
}

std::optional<long> n_fenqar_requestor::of_lastpos(const ostring& as_source,
                                                   const ostring& as_target) const {
    return fenqar::of_lastpos(as_source, as_target);
}

long n_fenqar_requestor::of_arraytostring(const std::vector<ostring>& as_source,
                                          const ostring& as_delimiter,
                                          std::string& as_ref_string) const {
    return fenqar::of_arraytostring(as_source, as_delimiter, as_ref_string);
}

ostring n_fenqar_requestor::of_replaceall(const ostring& as_oldstr, const ostring& as_findstr,
                                          const ostring& as_repstr) const {
    return fenqar::of_replaceall(as_oldstr, as_findstr, as_repstr);
}

// --- accessors ----------------------------------------------------------------------------

bool n_fenqar_requestor::of_checkoutpictures() const {
    // Without a layout the answer is false. The accessors below treat a missing progress object
    // the same way, so before a binding nothing counts as cancelled and no pictures or background
    // colours are asked for.
    return inv_layout && inv_layout->of_checkwritepictures();
}

bool n_fenqar_requestor::of_iscancel() const {
    return inv_progress && inv_progress->ib_cancel;
}

bool n_fenqar_requestor::of_iswritepictures() const {
    return inv_progress && inv_progress->ib_writepictures;
}

bool n_fenqar_requestor::of_iswritebkcolor() const {
    return inv_progress && inv_progress->ib_writebkcolor;
}

} // namespace fenqar
