// One band of one report: its objects and lines, the columns and rows they take, and its output.
// Declared here once, a section per concern; the sources follow the same split:
//   band_objects.cpp    set-up, the object list, accessors, orderings, heading alignment
//   band_columns.cpp    column registration passes, cell spans, slide-up links, text widths
//   band_pictures.cpp   picture offsets and the picture and graph queue
//   band_rows.cpp       the row table's construction from the objects, the row lookups
//   band_row_edges.cpp  the row table's lined edges, spacer rows and final boundaries
//   band_column_spans.cpp  columns shared by objects in the same rows
//   band_heights.cpp    band and row heights, the rebuild of the rows per report row
//   band_lines.cpp      line registration and merging, lines mapped to cells
//   band_borders.cpp    lines attached to objects as borders, grid cell boxes
//   band_output.cpp     one band output: fill, lines, object placement, nested reports,
//                       captured formats
//   band_cell_format.cpp, band_cell_values.cpp, band_line_borders.cpp
//                       a cell's format and value, lines as cell borders
#pragma once

#include "fenqar/band/row_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace fenqar {

class n_fenqar_helper;
class n_fenqar_layout;
class n_fenqar_line;
class n_fenqar_object;
class n_fenqar_requestor;

class n_fenqar_band {
public:
    static constexpr long color_transparent = 536870912;

    n_fenqar_band();
    ~n_fenqar_band();
    n_fenqar_band(const n_fenqar_band&) = delete;
    n_fenqar_band& operator=(const n_fenqar_band&) = delete;

    // --- fields -----------------------------------------------------------------------------
    // The band owns its object and line records; everything else it only refers to.
    std::vector<std::unique_ptr<n_fenqar_object>> inv_objects;
    std::vector<std::unique_ptr<n_fenqar_line>> inv_vlines;
    std::vector<std::unique_ptr<n_fenqar_line>> inv_hlines;
    // The names of the objects of_addobject took, so that a lookup by name needs no scan.
    std::unordered_set<std::string> is_objectnames;
    uint32_t il_hsheet = 0;
    std::string is_name;
    long il_bkcolor = 0;
    std::string is_bkcolorexp; // the colour per report row; empty when fixed
    long il_bandheight = 0;
    // The height the band had when its rows were first made; the space below a nested
    // report's detail is measured against it on every rebuild.
    long il_boundheight = 0;
    bool ib_rowsbuilt = false;
    long il_bottomspaceheight = 0;
    bool ib_isgroupband = false;
    bool ib_firstout = true;
    long il_outputcount = 0; // outputs begun; an object placed in one keeps its count
    bool ib_autoheight = false;
    bool ib_hasnestreport = false;
    bool ib_dynamicrowinfo = false;
    int ii_rowspace = 20;
    int ii_pictureobjcount = 0;
    n_fenqar_requestor* inv_requestor = nullptr;
    n_fenqar_layout* inv_layout = nullptr;
    n_fenqar_helper* inv_api = nullptr;
    n_fenqar_rowtable ids_rows;

    // --- set-up, object list and accessors --------------------------------------------------
    void of_setrequestor(n_fenqar_requestor* anv_requestor, const std::string& as_name);
    // Takes the record; an empty one is ignored.
    void of_addobject(std::unique_ptr<n_fenqar_object> anv_object);
    const std::string& of_getname() const { return is_name; }
    int of_rowcount() const { return static_cast<int>(ids_rows.rowcount()); }
    long of_getbkcolor() const { return il_bkcolor; }
    void of_setbkcolor(long al_bkcolor, const std::string& as_bkcolorexp);
    n_fenqar_requestor* of_getrequestor() const { return inv_requestor; }
    bool of_existsobject(const std::string& as_name) const;
    void of_setdynamicrowinfo(bool ab_flag) { ib_dynamicrowinfo = ab_flag; }

    // --- orderings --------------------------------------------------------------------------
    void of_sortobject_x();
    void of_sortobject_y();
    void of_sortobject_row();
    void of_sortobject_col();
    void of_sortline();

    // --- heading alignment ------------------------------------------------------------------
    void of_adjustposition(n_fenqar_band* anv_detail);

    // --- column registration, spans and slide-up links, text widths --------------------------
    // Pass 1 runs on the detail band, or on every band when the detail band shows nothing.
    void of_registcolumninfo_1(bool ab_anyband = false);
    void of_registcolumninfo_2();
    void of_registcolumninfo_3();
    // After every pass: objects on the same lines that would start in one column get their
    // left edges as boundaries of their own.
    void of_separatecolumns();
    void of_getcolrowinfo();
    // What an object that holds a value needs: its first cell to itself, outside every merge
    // of another object; placeholders, which merge without a value, give way too.
    void of_keepvaluesapart();
    void of_updatecolumninfo();

    // --- pictures ---------------------------------------------------------------------------
    void of_writepicture(n_fenqar_object* anv_object, long al_row, long al_xlsrow);
    void of_calcpictureoffset();

    // --- rows and heights -------------------------------------------------------------------
    long of_gety1(long ai_row) const;
    long of_gety2(long ai_row) const;
    int of_getstartrow(long ai_y) const;
    int of_getendrow(long ai_y) const;
    void of_updatebandheight(long ai_height);
    long of_getrowheight(int ai_row) const;
    long getrowheight(int ai_row) const;
    long of_getbandheight() const { return il_bandheight; }
    long of_getbottomspaceheight() const { return il_bottomspaceheight; }
    void of_writerowheight(long al_row, long al_xlsrow);
    void of_refreshrowinfo(long al_row);
    void of_getcolrowinfo2();

    // --- lines and borders ------------------------------------------------------------------
    // Both take the record; a line merged into one the band holds is released.
    void of_addhline(std::unique_ptr<n_fenqar_line> anv_line);
    void of_addvline(std::unique_ptr<n_fenqar_line> anv_line);
    int of_getvlinescount() const { return static_cast<int>(inv_vlines.size()); }
    void of_getobjectborderinfo();
    void of_getlinecolrowinfo();
    void of_vlinerows(n_fenqar_line& anv_line) const;
    void of_setcellborder();

    // --- cell output ------------------------------------------------------------------------
    // band_output.cpp (rows of one output, object placement, nested reports),
    // band_cell_format.cpp, band_cell_values.cpp, band_line_borders.cpp.
    void of_setworksheet(uint32_t al_hsheet);
    // The sheet rows this output took, or -1 when the user cancelled.
    long of_output(long al_row, long al_xlsrow);
    void of_writeborder(const n_fenqar_line& anv_line, long al_xlsrow);
    void of_writeformat(n_fenqar_object& anv_object, long al_xlsrow, uint32_t pcell, long al_row);
    void of_writevalue(n_fenqar_object& anv_object, uint32_t pcell, long al_row,
                       bool& ab_writevalue, bool& ab_samevalue);

private:
    // --- rows and heights: the steps of the row table's construction -------------------------
    void of_rowsfromobjects(ustr_rowbuild& w);
    bool of_rowsofgrid();
    // A grid's or crosstab's detail without nested reports: one sheet row as high as the band.
    bool of_isonerowgrid() const;
    void of_rowsfromlines(ustr_rowbuild& w);
    void of_rowsofspace(ustr_rowbuild& w);
    void of_rowstobandedges();
    void of_rowsettle(const ustr_rowbuild& w);
    void of_spancolumns();
    long of_rowtwips(long ai_row) const;
    // The height in report units and the resolution of_rowtwips last converted, and the
    // twips they gave: asking the screen's resolution for every row written costs.
    mutable long il_twipsunits = -1, il_twipsdpi = 0, il_twips = 0;
    long of_logpixelsy() const;
};

} // namespace fenqar
