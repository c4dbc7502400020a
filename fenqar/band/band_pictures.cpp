// The band's pictures and graphs: their offsets inside their first cell, and queueing them
// with the file each row names.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <optional>

namespace fenqar {

namespace {

// A report's picture name as a path here: "\" reads as "/"; a name from the root or holding a
// drive-like ":" stands as it is, any other lies in the application folder.
std::string picture_path(std::string name, const std::string& app_folder) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.front() == '/' || name.find(':') != std::string::npos) return name;
    return app_folder + name;
}

} // namespace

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
    // Without a name there is no file: the application folder itself is none.
    if (!name || name->empty()) return;
    const std::string path = picture_path(std::move(*name), inv_api->of_getapppath());
    if (!host::ui::FileExists(path)) return;
    inv_layout->of_addpicture(row, o.startcol, path, o.picture_offsetx, o.picture_offsety, o.width,
                              o.height);
}

} // namespace fenqar
