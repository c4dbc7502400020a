// The band's pictures and graphs: their offsets inside their first cell, and queueing them
// with the file each row names.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/report.h"

#include <optional>

namespace fenqar {

void n_fenqar_band::of_calcpictureoffset() {
    if (ii_pictureobjcount < 1) return;
    for (const auto& item : inv_objects) {
        n_fenqar_object& o = *item;
        if (!o.ispicture && !o.isgraph) continue;
        o.picture_offsetx = static_cast<int>(o.x1 - inv_layout->of_getcolumn_x1(o.startcol));
        o.picture_offsety = static_cast<int>(o.y1 - of_gety1(o.startrow));
    }
}

void n_fenqar_band::of_writepicture(n_fenqar_object* anv_object, long al_row, long al_xlsrow) {
    if (anv_object == nullptr) return;
    const n_fenqar_object& o = *anv_object;
    const long row = al_xlsrow + o.startrow;
    if (o.isgraph) {
        inv_layout->of_addgraph(row, o.startcol, inv_requestor, o.name, o.picture_offsetx,
                                o.picture_offsety, o.width, o.height);
        return;
    }
    std::optional<std::string> name;
    if (o.objtype == "bitmap")
        name = o.picturename;
    else if (o.objtype == "column")
        name = inv_requestor->of_getitemstring(al_row, o.name);
    else if (o.objtype == "compute")
        name = inv_requestor->of_evaluate(al_row, o.pictureexp);
    // Without a name there is no file. A relative name lies beside the report's definition,
    // as the report painter found it, wherever the program runs.
    if (!name || name->empty()) return;
    host::ReportObject* report = inv_requestor->of_getreport();
    const std::optional<std::string> path =
        report != nullptr ? report->picture_file(std::move(*name)) : std::nullopt;
    if (!path) return;
    inv_layout->of_addpicture(row, o.startcol, *path, o.picture_offsetx, o.picture_offsety, o.width,
                              o.height);
}

} // namespace fenqar
