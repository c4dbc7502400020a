// A band on a real report adapter: a small definition gives the report's processing, units and
// band heights; the test places objects and lines in the band and sets the layout's columns.
#pragma once

#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/report.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fenqar::test {

using Rows = std::vector<std::pair<long, long>>;

inline std::string definition(const std::string& datawindow, const std::string& bands) {
    return "release 9;\n"
           "datawindow(units=0 " +
           datawindow + " )\n" + bands +
           "\ntable(column=(type=long name=id dbname=\"id\" ) )\n"
           "data( 1, 2, 3, )\n";
}

struct BandFixture {
    // `declared` declares the report's bands, e.g. "detail(height=200 )".
    explicit BandFixture(const std::string& declared = "detail(height=200 )",
                         const std::string& datawindow = "processing=0") {
        std::string error;
        EXPECT_EQ(report.create(definition(datawindow, declared), &error), 1) << error;
        EXPECT_EQ(adapter.of_setrequestor(&report, progress), 1);
    }

    // A fresh band of that name, bound to the adapter and holding nothing yet.
    n_fenqar_band& bind(const std::string& name) {
        bands.push_back(std::make_unique<n_fenqar_band>());
        bands.back()->of_setrequestor(&adapter, name);
        return *bands.back();
    }

    static n_fenqar_object& object(n_fenqar_band& band, long x1, long y1, long x2, long y2,
                                   const std::string& type = "text") {
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = type;
        o->of_setposition(x1, y1, x2, y2, "", "", "", "");
        o->width = x2 - x1;
        o->height = y2 - y1;
        n_fenqar_object& held = *o;
        band.of_addobject(std::move(o));
        return held;
    }

    static std::unique_ptr<n_fenqar_line> line(long x1, long y1, long x2, long y2) {
        auto l = std::make_unique<n_fenqar_line>();
        l->of_setposition(x1, y1, x2, y2, "", "", "", "");
        l->pencolor = 0;
        l->penwidth = 4;
        return l;
    }
    static n_fenqar_line& hline(n_fenqar_band& band, long x1, long y, long x2) {
        band.of_addhline(line(x1, y, x2, y));
        return *band.inv_hlines.back();
    }
    static n_fenqar_line& vline(n_fenqar_band& band, long x, long y1, long y2) {
        band.of_addvline(line(x, y1, x, y2));
        return *band.inv_vlines.back();
    }

    // The sheet columns, from the edges of the grid: {100, 600, 1100} is two columns.
    void columns(const std::vector<long>& e) {
        n_fenqar_layout& layout = *adapter.of_getlayout();
        layout.ids_columns.clear();
        for (std::size_t i = 0; i + 1 < e.size(); ++i)
            layout.ids_columns.push_back({e[i], e[i + 1], 0});
    }

    static Rows rows(const n_fenqar_band& band) {
        Rows out;
        for (long r = 1; r <= band.ids_rows.rowcount(); ++r)
            out.emplace_back(band.ids_rows.get(r).y1, band.ids_rows.get(r).y2);
        return out;
    }

    host::DataStore report;
    std::unique_ptr<n_fenqar_progress> progress;
    n_fenqar_requestor adapter;
    std::vector<std::unique_ptr<n_fenqar_band>> bands;
};

} // namespace fenqar::test
