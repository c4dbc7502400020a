// The layout of one sheet, shared by a report and its child and nested reports: the column grid,
// page breaks, progress counters and the queues of pictures and graphs pasted after saving.
// Its sources are split by concern:
//   layout_object.cpp    construction, accessors, counters, page breaks
//   column_grid.cpp      boundaries, the grid, lookups, fitting, widths
//   column_objects.cpp   boundaries derived from objects no line delimits
//   picture_queue.cpp    the picture and graph queues
//   picture_paste.cpp    pasting the queues through the spreadsheet application
#pragma once

#include "fenqar/layout/ustr_graph.h"
#include "fenqar/layout/ustr_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fenqar {

namespace host::automation {
class OLEObject;
}
namespace host {
using automation::OLEObject;
}

class n_fenqar_helper;
class n_fenqar_object;
class n_fenqar_progress;
class n_fenqar_requestor;

// One row of the column table: a boundary (x1 only) until the grid is built, then column n.
struct column_row {
    long x1 = 0;
    long x2 = 0;
    long MaxTextWidth = 0;
    // Pixels the spreadsheet keeps around the text of a cell that ends in this column; the
    // width writer adds them, the report's geometry never holds them.
    long Padding = 0;
};

// A side a line has set on a cell of the sheet, on a running row: a cell's captured format,
// applied to the cell later, keeps it.
struct drawn_border {
    uint32_t cell = 0;
    long row = 0;
    int16_t side = 0, style = 0;
    int32_t colour = 0;
};

class n_fenqar_layout {
public:
    static constexpr int32_t logpixelsx = 88, logpixelsy = 90;

    n_fenqar_layout();
    ~n_fenqar_layout();
    n_fenqar_layout(const n_fenqar_layout&) = delete;
    n_fenqar_layout& operator=(const n_fenqar_layout&) = delete;

    // --- open fields ------------------------------------------------------------------------
    // Row n (ids_columns[n - 1]) is sheet column n once the grid is built; the band's line
    // mapping scans it with searches of its own. Kept in (x1, x2) order by every operation that
    // sorts; the fitting moves edges without reordering.
    std::vector<column_row> ids_columns;
    // Library rows (from 0) that start a new page: distinct, all above 0, in order of request.
    std::vector<long> ids_pagebreak;
    int ii_sheetindex = 0;  // the report's sheet, from 1
    int ii_freeze_rows = 0; // title rows frozen on the sheet
    long il_progress_data = 0;
    long il_progress_pictures = 0;
    int ii_colspace = 30; // distance within which two x positions are one boundary
    int ii_rowspace = 20; // tolerance for a horizontal line at the bottom of its band
    long il_first_x1 = 30000;
    long il_last_x2 = 0;
    int ii_logpixelsx = 0;
    int ii_logpixelsy = 0;
    // The sides lines have set on rows the sheet output may still write cells into.
    std::vector<drawn_border> ids_drawnborders;

    // --- accessors, counters, page breaks ---------------------------------------------------
    int of_columncount() const { return static_cast<int>(ids_columns.size()); }
    int of_getcolspace() const { return ii_colspace; }
    // True while either queue holds an item.
    bool of_checkwritepictures() const { return !istr_pictures.empty() || !istr_graphs.empty(); }
    void of_setnested(bool ab_flag) { ib_nested = ab_flag; }
    bool of_isnested() const { return ib_nested; }
    void of_setrowcount(long al_count) { il_rowcount = al_count; }
    long of_rowcount() const { return il_rowcount; }
    // Whether the report tree's model holds pictures; the queues decide what is pasted.
    void of_sethaspictures(bool ab_flag) { ib_haspictures = ab_flag; }
    bool of_haspictures() const { return ib_haspictures; }
    void of_increaseprogress_data(long al_increasevalue) { il_progress_data += al_increasevalue; }
    void of_increaseprogress_picture(long ai_increasevalue) {
        il_progress_pictures += ai_increasevalue;
    }
    // Adds this sheet's counters into the caller's totals.
    void of_get_progresstotal(long& al_progress_data, long& al_progress_pictures) const;
    void of_addhpagebreak(long al_row);
    void of_write_pagebreak(n_fenqar_helper& anv_winapi, uint32_t al_hsheet);

    // --- column grid ------------------------------------------------------------------------
    void of_registcolumn(long ai_x1);
    void of_registobject(long ai_x1, bool ab_x1);
    long of_get_next_x1(long ai_x1);
    long of_get_pre_x1(long ai_x1);
    void of_getcolumninfo();
    // The columns that left edges would start in were the grid built now; the boundaries stay.
    std::vector<int> of_trialstartcolumns(const std::vector<long>& al_x);
    int of_getstartcolumn(long ai_x) const;
    int of_getendcolumn(long ai_x) const;
    long of_getcolumn_x1(int ai_col) const;
    long of_getcolumn_x2(long ai_col) const;
    long of_getcolumn_width(int ai_col) const;
    void of_updatecolumn_textwidth(int ai_col, long ai_textwidth);
    void of_updatecolumn_padding(int ai_col, long ai_pixels);
    long of_getcolumn_padding(int ai_col) const;
    void of_updatecolumninfo();
    void of_write_columninfo(n_fenqar_helper& anv_winapi, uint32_t al_hsheet);

    // --- boundaries from unframed objects ---------------------------------------------------
    void of_addobject(n_fenqar_object* anv_object);
    void of_sortobject_x();
    void of_registcolumninfo();

    // --- picture and graph queues -----------------------------------------------------------
    void of_addpicture(long ai_row, int ai_col, const std::string& as_filename, long ai_offsetx,
                       long ai_offsety, long ai_width, long ai_height);
    void of_addgraph(long ai_row, long ai_col, n_fenqar_requestor* anv_requestor,
                     const std::string& as_name, long ai_offsetx, long ai_offsety, long ai_width,
                     long ai_height);
    const std::vector<ustr_picture>& of_getpictures() const { return istr_pictures; }
    const std::vector<ustr_graph>& of_getgraphs() const { return istr_graphs; }

    // --- pasting through the spreadsheet application ----------------------------------------
    // 1 done (also with nothing queued), -1 when something is queued and an argument is unusable.
    int of_writepictures(host::automation::OLEObject& ole_excel,
                         host::automation::OLEObject& ole_sheet, n_fenqar_progress& anv_progress);

private:
    void sort_columns();
    int copy_graph(ustr_graph& graph, n_fenqar_progress& anv_progress);

    bool ib_nested = false;
    long il_rowcount = 0;
    bool ib_haspictures = false;
    long il_lastbreak = 0;                     // the highest page-break row recorded
    std::vector<n_fenqar_object*> inv_objects; // owned by their bands
    std::vector<ustr_picture> istr_pictures;
    std::vector<ustr_graph> istr_graphs;
};

} // namespace fenqar
