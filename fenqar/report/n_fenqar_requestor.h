// The report adapter: wraps one host report (DataWindow control, DataStore or DataWindowChild)
// and answers every request of the other layers for properties, expressions, items, display
// values and cell formats; it also reads the report's structure and writes its sheet.
// Its sources are split by concern:
//   requestor_access.cpp     binding, kind dispatch, items, properties, the expression cache
//   requestor_structure.cpp  report description, bands, the object and line model, registration
//   requestor_geometry.cpp   object and line rectangles in PowerBuilder units
//   requestor_output.cpp     the sheet output loop
//   requestor_print.cpp      the sheet's page setup
// The nested-report code joins in files of its own:
//   fenqar/nested/requestor_nested.cpp  set-up, lookup, arguments and refresh of nested reports
#pragma once

#include "fenqar/nested/n_fenqar_datastore.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/data_format.h"
#include "host/datawindow/report.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_band;
class n_fenqar_helper;
class n_fenqar_layout;
class n_fenqar_object;
class n_fenqar_progress;
struct ustr_objectwalk;

// One registered property expression and its values for the rows of the current detail line.
struct n_fenqar_expression {
    std::string expression;
    std::vector<std::string> is_values; // slot k - 1 holds the value of the detail line's row k
};

// Grid ("1") and crosstab ("4") reports lay their objects out as a table of cells.
inline bool grid_or_crosstab(const std::string& processing) {
    return processing == "1" || processing == "4";
}

class n_fenqar_requestor {
public:
    static constexpr const char* fenqar_bandcolor = "fenqar_bandcolor";
    static constexpr const char* fenqar_skipborder = "fenqar_skipborder";
    static constexpr const char* fenqar_version = "1.2";
    // The report kinds TypeOf answers.
    static constexpr int kind_datastore = 17, kind_datawindow = 18, kind_datawindowchild = 19;

    n_fenqar_requestor();
    ~n_fenqar_requestor();
    n_fenqar_requestor(const n_fenqar_requestor&) = delete;
    n_fenqar_requestor& operator=(const n_fenqar_requestor&) = delete;

    // --- binding ----------------------------------------------------------------------------
    // 1 bound, -1 refused. A top binding creates the layout (owned) and, when `anv_progress`
    // holds none, a progress object that the caller's variable then owns.
    int of_setrequestor(host::PowerObject* apo, std::unique_ptr<n_fenqar_progress>& anv_progress);
    // A child binding shares the parent's progress object and layout.
    int of_setrequestor(host::PowerObject* apo, n_fenqar_progress* anv_progress,
                        n_fenqar_layout* anv_layout);
    void of_setwinapi(n_fenqar_helper* anv_api);
    // The platform-services object; one is created (and owned) when none was handed in.
    n_fenqar_helper* of_getwinapi();

    // --- dispatched report operations -------------------------------------------------------
    std::string of_describe(const std::string& as_syntax);
    std::string of_describe(const std::string& as_name, const std::string& as_property);
    std::string of_modify(const std::string& as_syntax);
    long of_findgroupchange(long al_row, int ai_level);
    void of_setrow(long al_row);
    void of_groupcalc();
    int of_clipboard(const std::string& as_name);
    int of_getchild(const std::string& as_name, host::DataWindowChild*& adwc);

    // --- items (Part of report access: by name and by column number) -----------------------
    std::optional<double> of_getitemnumber(long al_row, const std::string& as_name);
    std::optional<std::string> of_getitemstring(long al_row, const std::string& as_name);
    std::optional<host::DateTime> of_getitemdatetime(long al_row, const std::string& as_name);
    std::optional<host::Date> of_getitemdate(long al_row, const std::string& as_name);
    std::optional<host::Time> of_getitemtime(long al_row, const std::string& as_name);
    std::optional<double> of_getitemnumber(long al_row, int ai_column);
    std::optional<std::string> of_getitemstring(long al_row, int ai_column);
    std::optional<host::DateTime> of_getitemdatetime(long al_row, int ai_column);
    std::optional<host::Date> of_getitemdate(long al_row, int ai_column);
    std::optional<host::Time> of_getitemtime(long al_row, int ai_column);

    // --- item text and display values -------------------------------------------------------
    std::optional<std::string> of_gettext(long al_row, const std::string& as_name,
                                          const std::string& as_coltype,
                                          const std::string& as_format);
    // The text an item shows through its display format or edit mask.
    std::string of_getitemtext(long al_row, const std::string& as_name);
    std::optional<std::string> of_getdisplayvalue(long al_row, std::optional<int> ai_colid,
                                                  const std::string& as_name,
                                                  std::optional<bool> ab_isclone,
                                                  const std::optional<std::string>& as_editstyle,
                                                  const std::string& as_coltype);

    // --- properties and expressions ---------------------------------------------------------
    void of_getproperty(const std::string& as_property, std::string& as_value, std::string& as_exp);
    void of_getproperty(const std::string& as_name, const std::string& as_property,
                        std::string& as_value, std::string& as_exp);
    // The value of the expression at row al_row, as the runtime answers it; "" when the runtime
    // cannot evaluate it. Literals keep their quotes, at the ends too.
    std::string of_evaluate(long al_row, std::string as_exp);

    // --- expression value cache -------------------------------------------------------------
    void of_addexpression(std::string& as_exp);
    void of_updateexpvalues(long al_row);
    std::string of_getexpvalue(const std::string& as_exp, int ai_rowindetail) const;
    const std::vector<std::unique_ptr<n_fenqar_expression>>& of_getexpressions() const {
        return inv_exps;
    }

    // --- formats and text utilities ---------------------------------------------------------
    void of_dataformat(std::string& as_format, std::string& as_exp, const std::string& as_coltype);
    std::optional<long> of_parsetoarray(const ostring& as_source, const ostring& as_delimiter,
                                        std::vector<std::string>& as_array) const;
    std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target,
                                   std::optional<long> al_start) const;
    std::optional<long> of_lastpos(const ostring& as_source, const ostring& as_target) const;
    long of_arraytostring(const std::vector<ostring>& as_source, const ostring& as_delimiter,
                          std::string& as_ref_string) const;
    ostring of_replaceall(const ostring& as_oldstr, const ostring& as_findstr,
                          const ostring& as_repstr) const;

    // === report structure and sheet output ===================================================
    // requestor_structure.cpp, requestor_geometry.cpp, requestor_output.cpp,
    // requestor_print.cpp.

    // Report-wide facts: processing, units, colour, group levels with their page-break flags,
    // crosstab header bands. Once per binding, before the model is built.
    void of_getdwinfo();
    // Rows per detail line and each detail object's row within it.
    void of_getrowindetail();
    // Marks the detail objects named in the report's sparse list and chains them.
    void of_getsparse();

    // The band of that name, created and bound on first request; never null.
    n_fenqar_band* of_getband(const std::string& as_name);
    bool of_containtband(const std::string& as_name) const;
    // The band after "header", "detail" or "summary" in printing order; "" for any other.
    std::string of_getnextband(const std::string& as_name) const;
    // A band's height, PowerBuilder units.
    long of_getbandheight(const std::string& as_band);
    // The report's area: the control's extent, a child's rectangle, or 0.
    long of_getcontrolwidth() const;
    long of_getcontrolheight() const;

    // Builds the band, object and line model; always 1.
    int of_getobjects();
    // An object's or line's rectangle in PowerBuilder units, never negative, with the
    // expressions of its x, y, Width and Height (x1, y1, X2, Y2 for a line).
    void of_getobjectposition(const std::string& as_band, const std::string& as_type,
                              const std::string& as_name, long& ai_x1, long& ai_y1, long& ai_x2,
                              long& ai_y2, std::string& as_x1_exp, std::string& as_y1_exp,
                              std::string& as_x2_exp, std::string& as_y2_exp);
    long of_getobject_x1(const std::string& as_name);
    long of_getobject_x2(const std::string& as_name);

    // Column registration of the whole report tree (a child adapter returns at once).
    void of_registcolumninfo();
    void of_registcolumninfo_1();
    // The bands' last registration: objects side by side never start in one column.
    void of_separatecolumns();
    void of_registcolumninfo_2();
    void of_registcolumninfo_3();
    // Rows and columns of every object, grid boxes, picture offsets, data progress units.
    void of_getcolrowinfo();
    void of_updatecolumninfo();

    // Builds, binds and lists the adapter of the nested or child report that anv_object shows.
    bool of_initialreport(n_fenqar_object* anv_object, long ai_x, long ai_y, long ai_x2,
                          long ai_y2);

    // Forgets a report object as a child or nested report (its record is being discarded).
    void of_removereport(n_fenqar_object* anv_object);

    // Writes the report to the sheet after running row al_beginrow; the last running row
    // used, -1 when cancelled, al_beginrow for an empty nested report.
    long of_output(uint32_t al_hsheet, long al_beginrow);
    // Margins, paper, scale, copies, orientation and colour printing of the sheet.
    void of_write_printsetting(uint32_t al_hsheet);

    // Read-only views of the model, for the bands and for tests.
    const std::vector<std::unique_ptr<n_fenqar_band>>& of_getbands() const { return inv_bands; }
    int of_getgrouplevels() const { return ii_grouplevels; }
    int of_getheadercount() const { return ii_headercount; }
    // Whether a new page starts where that group level changes; false beyond the known levels.
    bool of_isgroupnewpage(int ai_level) const {
        return ai_level >= 1 && static_cast<size_t>(ai_level) <= ib_groupnewpage.size() &&
               ib_groupnewpage[static_cast<size_t>(ai_level) - 1];
    }
    size_t of_getgroupnewpagecount() const { return ib_groupnewpage.size(); }
    const std::vector<n_fenqar_object*>& of_getchildreports() const { return inv_childreports; }
    const std::vector<n_fenqar_object*>& of_getnestreports() const { return inv_nestreports; }
    n_fenqar_progress* of_getprogress() const { return inv_progress; }
    long of_getreport_y1() const { return il_y; }
    long of_getreport_y2() const { return il_y2; }
    // === end of report structure and sheet output =====================================

    // === nested reports ========================================================================
    // fenqar/nested/requestor_nested.cpp.

    // Binds a nested report's own DataStore, which the adapter then owns whatever the result.
    int of_setrequestor(std::unique_ptr<n_fenqar_datastore> ads_report,
                        n_fenqar_progress* anv_progress, n_fenqar_layout* anv_layout);
    // The instance of nested report `as_name` (one of the control names of the lookup list) in
    // report row al_row, looked up in this report's own instance first: 1 with `dwo` valid,
    // else 0 (`dwo` untouched when the name is not on the list or there is no source).
    int of_getchild(long al_row, const std::string& as_name, host::DwObject& dwo);
    const host::ReportObject* runtime_instance(long al_row, const std::string& as_name) const;
    // The nest arguments evaluated at al_row and converted to the declared types, with the type
    // names: the number of arguments, or 0 when there are no definitions or the counts differ.
    int of_getarguments(long al_row, const std::string& as_arguments, std::string as_nestarguments,
                        std::vector<host::Value>& aa_argvalue,
                        std::vector<std::string>& as_argtype);
    // Refills the nested report of object `as_name` for row al_row, from that row's instance or
    // by retrieval; header, summary and footer reports and child reports keep their rows.
    void of_updatereport(long al_row, const std::string& as_name, n_fenqar_requestor* anv_report);
    // Refreshes every nested report of this nested report for its row 1.
    void of_updatenestreport();
    const host::DwObject& of_getdwoparent() const { return idwo_parent; }
    n_fenqar_datastore* of_getdatastore() const { return ids_own.get(); }
    // === end of nested reports =================================================================

    // --- accessors --------------------------------------------------------------------------
    const std::string& of_getprocessing() const { return is_processing; }
    const std::string& of_getunits() const { return is_units; }
    long of_rowcount() const { return il_rowcount; }
    bool of_ischild() const { return ib_child; }
    bool of_isnested() const { return ib_nested; }
    bool of_isdetail_begin() const { return ib_detail_begin; }
    bool of_isdatawindowchild() const { return ipo_type == kind_datawindowchild; }
    bool of_isvalid_dwomaster() const { return idwo_parent.valid(); }
    n_fenqar_layout* of_getlayout() const { return inv_layout; }
    // The bound report, whatever its kind; nullptr when none. A queued graph copies it.
    host::ReportObject* of_getreport() const { return report(); }
    bool of_checkoutpictures() const;
    long of_getbkcolor() const { return il_bkcolor; }
    const std::string& of_getheader_beginband() const { return is_header_beginband; }
    long of_getheader_beginy() const { return il_header_beginy; }
    long of_getreport_x1() const { return il_x; }
    long of_getreport_x2() const { return il_x2; }
    int of_getfirstcolumn() const { return ii_firstcolumn; }
    int of_getlastcolumn() const { return ii_lastcolumn; }
    void of_setfirstcolumn(int ai_column) { ii_firstcolumn = ai_column; }
    void of_setlastcolumn(int ai_column) { ii_lastcolumn = ai_column; }
    bool of_iscancel() const;
    bool of_iswritepictures() const;
    bool of_iswritebkcolor() const;

    int of_getrowsperdetail() const { return ii_rows_per_detail; }

    // The nested-report code marks a child adapter and gives it its rectangle in the parent
    // (PowerBuilder units) before binding it.
    void of_setchild(long al_x, long al_y, long al_x2, long al_y2);
    // The nested-report refresh (of_updatereport) calls these two after it refilled a nested
    // report's own DataStore: the row count every row check compares with, taken again...
    void of_setrowcount(long al_rowcount) { il_rowcount = al_rowcount; }
    // ...and the expression cache made to evaluate at its next refresh, even for the row it
    // refreshed last, since that row now holds other data.
    void of_resetexpvalues() { il_lastexpupdaterow = 0; }
    // Rows per detail line as the structure reader sets them; tests of the expression cache set
    // them without a report description.
    void of_setrowsperdetail(int ai_rows) { ii_rows_per_detail = ai_rows < 1 ? 1 : ai_rows; }

private:
    // The bound report, whatever its kind; nullptr without a valid kind or once it is gone.
    host::ReportObject* report() const;
    // The answer to an Evaluate request as the runtime gives it ("" unbound). The runtime never
    // quotes these answers, so none is unquoted: "'" + name + "'" answers 'A'.
    std::string evaluate_answer(const std::string& as_request) const;
    // Everything a binding builds, except the layout, which only a top binding owns.
    void reset_binding();
    // The steps of of_output, over one sheet output's working values.
    struct SheetOutput;
    bool of_outputband(SheetOutput& out, n_fenqar_band* band, long row);
    n_fenqar_band* of_bandnamed(const std::string& name);
    bool of_outputheaders(SheetOutput& out, long header_row);
    void of_setdefaultrowheight(uint32_t al_hsheet, n_fenqar_band* detail);
    bool of_outputrows(SheetOutput& out, n_fenqar_band* detail, long rowcount);
    void of_outputsheetsettings(uint32_t al_hsheet, long header_rows);
    // The steps of of_getobjects, over one walk's working values.
    void of_objectsbegin(ustr_objectwalk& w);
    bool of_objectheader(ustr_objectwalk& w);
    bool of_objectband(ustr_objectwalk& w);
    bool of_objectkind(ustr_objectwalk& w);
    void of_objectshape(ustr_objectwalk& w);
    void of_objectrecord(ustr_objectwalk& w);
    void of_objectsend(const ustr_objectwalk& w);
    // Horizontal lines on a band boundary copied into the neighbouring band.
    void clone_lines();

    bool ib_child = false;
    bool ib_detail_begin = false;
    int ii_rows_per_detail = 1;
    long il_rowcount = 0;
    long il_x = 0, il_y = 0, il_x2 = 0, il_y2 = 0;
    host::DwObject idwo_parent; // a nested report's instance in its parent's row
    // A nested report's band and nest arguments in its parent, and its own retrieval
    // arguments: read once, not for every parent row.
    struct ustr_nestdescribe {
        bool read = false;
        std::string band, nest_arguments, arguments;
    } istr_nestdescribe;

    host::ObjectRef<host::DataWindow> idw_requestor;
    host::ObjectRef<host::DataStore> ids_requestor;
    host::ObjectRef<host::DataWindowChild> idwc_requestor;
    // Members are destroyed in reverse order of declaration: the owned platform services and a
    // nested report's own DataStore outlive everything that reads them; the layout goes first.
    std::unique_ptr<n_fenqar_datastore> ids_own; // a nested report's own DataStore
    std::unique_ptr<n_fenqar_helper> iu_ownapi;  // made by of_getwinapi when none was given
    int ipo_type = 0;
    bool ib_nested = false;
    int ii_grouplevels = 0;
    int ii_headercount = 0;
    std::string is_processing;
    std::string is_units;
    long il_header_beginy = 60000;
    std::string is_header_beginband = "header";
    long il_bkcolor = 0;
    std::vector<bool> ib_groupnewpage;
    std::vector<std::unique_ptr<n_fenqar_band>> inv_bands;
    std::vector<n_fenqar_object*> inv_childreports;
    std::vector<n_fenqar_object*> inv_nestreports;
    n_fenqar_layout* inv_layout = nullptr;
    n_fenqar_helper* inv_api = nullptr;
    n_fenqar_progress* inv_progress = nullptr;
    std::vector<std::unique_ptr<n_fenqar_expression>> inv_exps;
    long il_lastexpupdaterow = 0;
    int ii_firstcolumn = 30000;
    int ii_lastcolumn = 0;
    std::unique_ptr<n_fenqar_layout> iu_ownlayout; // a top adapter's layout
};

// The expression text as it travels inside Evaluate('…', row): apostrophes and tildes escaped.
std::string evaluate_request(const std::string& expression, long row);

// String literals all written in double quotes: 'It"s' becomes "It~"s"; what a literal holds
// never changes.
std::string requote_literals(const std::string& text);

// The cache key of an expression: trimmed, literals in double quotes, letters outside literals
// lowered and runs of blanks outside literals made one. Quotes at both ends are the literals'
// own and stay, so the key of 'Total' is "Total", not the column total.
std::string expression_key(const std::string& expression);

} // namespace fenqar
