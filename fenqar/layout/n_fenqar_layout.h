// The column grid of one sheet, shared by a report and its nested reports.
#pragma once

namespace fenqar {

class n_fenqar_layout {
public:
    int ii_sheetindex = 0;

    void of_setnested(bool ab_nested) { ib_nested = ab_nested; }
    void of_setrowcount(long al_rowcount) { il_rowcount = al_rowcount; }
    bool of_isnested() const { return ib_nested; }
    long of_getrowcount() const { return il_rowcount; }

    // The column table comes with the column layout; until then there are no columns.
    void of_getcolumninfo() {}
    void of_get_progresstotal(long& al_total, long& al_pictures) const {
        al_total += il_datatotal;
        al_pictures += il_picturetotal;
    }
    bool of_checkwritepictures() const { return il_picturetotal > 0; }

private:
    bool ib_nested = false;
    long il_rowcount = 0;
    long il_datatotal = 0;
    long il_picturetotal = 0;
};

} // namespace fenqar
