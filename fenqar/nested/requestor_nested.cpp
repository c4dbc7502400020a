// Nested and child reports of the report adapter: their set-up while the parent's model is
// built, the lookup of a nested report's instance in a parent row, the retrieval arguments
// evaluated on a parent row, and the refresh of a nested report for each parent row.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/nested/n_fenqar_datastore.h"
#include "fenqar/nested/nested_text.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/expr/calendar.h"
#include "host/datawindow/expr/locale.h"

namespace fenqar {

namespace {

bool fixed_rows_band(const std::string& band) {
    return band == "header" || band == "summary" || band == "footer";
}

// Processing codes a nested report may have: 0, 1, 3, 4 and 5.
bool processing_allowed(const std::string& processing) {
    if (processing.empty() || processing == "!" || processing == "?" || processing == "2")
        return false;
    return whole_number(processing) <= 5;
}

// A definition without retrieval arguments is retrieved without them.
bool declares_no_arguments(const std::string& arguments) {
    return arguments.empty() || arguments == "?";
}

} // namespace

// --- binding of a nested report's own DataStore -------------------------------------------

int n_fenqar_requestor::of_setrequestor(std::unique_ptr<n_fenqar_datastore> ads_report,
                                        n_fenqar_progress* anv_progress,
                                        n_fenqar_layout* anv_layout) {
    // The DataStore bound before goes only once nothing of its binding reads it any more.
    std::unique_ptr<n_fenqar_datastore> previous = std::move(ids_own);
    ids_own = std::move(ads_report);
    istr_nestdescribe = {};
    if (!ids_own) return -1;
    return of_setrequestor(ids_own.get(), anv_progress, anv_layout);
}

// --- lookup -------------------------------------------------------------------------------

int n_fenqar_requestor::of_getchild(long al_row, const std::string& as_name, host::DwObject& dwo) {
    host::ReportObject* source = nullptr;
    const bool in_instance = idwo_parent.valid();
    if (!in_instance) {
        if (idw_requestor.valid()) {
            source = idw_requestor.get();
        } else if (ids_requestor.valid()) {
            source = ids_requestor.get();
        }
    }
    if (in_instance || source) {
        if (const char* entry = nested_report_entry(as_name))
            dwo = in_instance ? idwo_parent.nested_object(entry, al_row)
                              : source->nested_object(entry, al_row);
    }
    return dwo.valid() ? 1 : 0;
}

// The runtime's own instance of nested report `as_name` for parent row `al_row`, when the
// parent report has one already: nullptr otherwise, so that looking does not build one.
const host::ReportObject* n_fenqar_requestor::runtime_instance(long al_row,
                                                               const std::string& as_name) const {
    const host::ReportObject* parent = report();
    return parent ? parent->built_nested_instance(as_name, al_row) : nullptr;
}

// --- retrieval arguments ------------------------------------------------------------------

int n_fenqar_requestor::of_getarguments(long al_row, const std::string& as_arguments,
                                        std::string as_nestarguments,
                                        std::vector<host::Value>& aa_argvalue,
                                        std::vector<std::string>& as_argtype) {
    if (as_arguments.empty() || as_arguments == "!" || as_arguments == "?") return 0;
    std::vector<std::string> definitions;
    const long n = of_parsetoarray(as_arguments, std::string("\n"), definitions).value_or(0);
    const std::vector<std::string> expressions = nest_argument_expressions(as_nestarguments);
    if (n != static_cast<long>(expressions.size())) return 0;

    host::ReportObject* r = report();
    const host::expr::Locale& loc = r ? r->locale() : host::expr::default_locale();
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const std::string& definition = definitions[i];
        const size_t tab = definition.find('\t');
        const std::string type = tab == std::string::npos ? definition : definition.substr(tab + 1);
        // The expression travels escaped inside the request: commas, quotes and tildes in it
        // stay its own.
        std::string text =
            of_describe(evaluate_request(nest_argument_expression(expressions[i]), al_row));
        if (text == "?" || text == "!") text.clear();

        std::optional<host::Value> value;
        if (type == "string") {
            value = host::Value(text);
        } else if (type == "number") {
            value = host::Value(host::expr::parse_number(text).value_or(0.0));
        } else if (type == "decimal") {
            value =
                host::Value(host::expr::parse_number(text).value_or(0.0), host::ValueType::decimal);
        } else if (type == "datetime") {
            value = host::Value(host::expr::parse_datetime(text, loc).value_or(host::DateTime{}));
        } else if (type == "date") {
            value = host::Value(host::expr::parse_date(text, loc).value_or(host::Date{}));
        } else if (type == "time") {
            value = host::Value(host::expr::parse_time(text, loc).value_or(host::Time{}));
        }
        // Positions are written one by one; the arrays are never emptied.
        if (value) {
            if (aa_argvalue.size() <= i) aa_argvalue.resize(i + 1);
            aa_argvalue[i] = std::move(*value);
        }
        if (as_argtype.size() <= i) as_argtype.resize(i + 1);
        as_argtype[i] = type;
    }
    return static_cast<int>(n);
}

// --- set-up -------------------------------------------------------------------------------

// Long: the three sources of a nested report tried in order, then the one found bound.
bool n_fenqar_requestor::of_initialreport(n_fenqar_object* anv_object, long ai_x, long ai_y,
                                          long ai_x2, long ai_y2) {
    if (!anv_object) return false;
    const std::string band = anv_object->inv_band ? anv_object->inv_band->of_getname() : "";
    const bool last_row_band = band == "summary" || band == "footer";
    const long setup_row = last_row_band ? of_rowcount() : (of_rowcount() > 0 ? 1 : 0);
    const std::string& name = anv_object->name;

    enum { none = 0, child_report = 1, from_instance = 2, from_definition = 3 };
    int outcome = none;
    host::DataWindowChild* child = nullptr;
    host::DwObject instance;
    std::unique_ptr<n_fenqar_datastore> store;

    // Arguments evaluated on the set-up row; a definition without arguments is retrieved as
    // it stands.
    auto retrieve_for_setup = [&](n_fenqar_datastore& ds) {
        const std::string arguments = ds.describe("DataWindow.Table.Arguments");
        std::vector<host::Value> values;
        std::vector<std::string> types;
        if (of_getarguments(setup_row, arguments, of_describe(name + ".Nest_Arguments"), values,
                            types) > 0 ||
            declares_no_arguments(arguments))
            ds.of_retrieve(values, types, runtime_instance(setup_row, name));
    };

    if (of_getchild(name, child) == 1) outcome = child_report;

    if (outcome == none && setup_row > 0 && of_getchild(setup_row, name, instance) == 1) {
        store = std::make_unique<n_fenqar_datastore>();
        store->create(instance.syntax() + "\r\n" + instance.syntax_data());
        // Its pictures lie beside the definition the instance was read from.
        if (const host::DataWindowChild* from = instance.report())
            store->set_definition_folder(from->definition_folder());
        store->modify("DataWindow.NoUserPrompt=yes");
        if (processing_allowed(store->describe("DataWindow.Processing"))) {
            store->of_setretrievedata(false);
            retrieve_for_setup(*store);
            outcome = from_instance;
        } else {
            store.reset();
        }
    }

    if (outcome == none && setup_row > 0) {
        store = std::make_unique<n_fenqar_datastore>();
        if (store->of_setdataobject(of_describe(name + ".DataObject")) &&
            processing_allowed(store->describe("DataWindow.Processing"))) {
            store->modify("DataWindow.NoUserPrompt=yes");
            store->of_setretrievedata(true);
            retrieve_for_setup(*store);
            outcome = from_definition;
        } else {
            store.reset();
        }
    }

    if (outcome == none) {
        anv_object->inv_report.reset();
        return false;
    }

    if (!anv_object->inv_report) anv_object->inv_report = std::make_unique<n_fenqar_requestor>();
    n_fenqar_requestor& nested = *anv_object->inv_report;
    nested.of_setchild(ai_x, ai_y, ai_x2, ai_y2);
    nested.of_setwinapi(of_getwinapi());

    if (outcome == child_report) {
        nested.idwo_parent = {};
        if (nested.of_setrequestor(child, inv_progress, inv_layout) != 1) return false;
        inv_childreports.push_back(anv_object);
        return true;
    }

    if (store->row_count() == 0 &&
        (store->describe("DataWindow.Processing") == "5" || last_row_band))
        store->insert_row(0);
    store->group_calc();
    nested.idwo_parent = outcome == from_instance ? instance : host::DwObject{};
    if (nested.of_setrequestor(std::move(store), inv_progress, inv_layout) != 1) return false;
    inv_nestreports.push_back(anv_object);
    return true;
}

// --- refresh ------------------------------------------------------------------------------

void n_fenqar_requestor::of_updatereport(long al_row, const std::string& as_name,
                                         n_fenqar_requestor* anv_report) {
    // A child report's adapter wraps the parent's DataWindowChild and is never refilled.
    if (!anv_report || !anv_report->ids_own) return;
    n_fenqar_requestor& nested = *anv_report;
    n_fenqar_datastore& ds = *nested.ids_own;
    ustr_nestdescribe& known = nested.istr_nestdescribe;
    if (!known.read) {
        known.band = of_describe(as_name + ".Band");
        known.nest_arguments = of_describe(as_name + ".Nest_Arguments");
        known.arguments = ds.describe("DataWindow.Table.Arguments");
        known.read = true;
    }
    if (fixed_rows_band(known.band)) return;

    host::DwObject dwo;
    ds.reset();
    nested.of_setrowcount(0);
    if (of_getchild(al_row, as_name, dwo) == 1) {
        ds.create(ds.describe("DataWindow.Syntax") + "\r\n" + dwo.syntax_data());
        known.read = false; // a definition of its own now
        nested.of_setrowcount(ds.row_count());
        nested.idwo_parent = dwo;
    } else {
        const std::string& arguments = known.arguments;
        std::vector<host::Value> values;
        std::vector<std::string> types;
        if (of_getarguments(al_row, arguments, known.nest_arguments, values, types) > 0 ||
            declares_no_arguments(arguments)) {
            ds.of_retrieve(values, types, runtime_instance(al_row, as_name));
            nested.of_setrowcount(ds.row_count());
        }
    }
    if (nested.of_rowcount() == 0 && ds.describe("DataWindow.Processing") == "5") {
        ds.insert_row(0);
        nested.of_setrowcount(1);
    }
    ds.group_calc();
    nested.of_updatenestreport();
    nested.ib_detail_begin = true;
    // A one-row nested report starts its next output on the row it ended on: its computed
    // values must be evaluated again for the new rows.
    nested.of_resetexpvalues();
}

void n_fenqar_requestor::of_updatenestreport() {
    for (size_t i = 0; i < inv_nestreports.size(); ++i) {
        n_fenqar_object* object = inv_nestreports[i];
        of_updatereport(1, object->name, object->inv_report.get());
    }
}

} // namespace fenqar
