// A band of a small bound report writing into a real workbook, for the tests of the cell
// output: the report's data gives the expression values, the sheet is saved and read back.
#pragma once

#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/report.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fenqar::test {

// A report of one text column `v` holding `values`, one row each.
inline std::string values_report(const std::vector<std::string>& values,
                                 const std::string& colour = "16777215",
                                 const std::string& detail = "detail(height=80 )") {
    std::string data;
    for (const std::string& v : values)
        data += "\"" + v + "\",";
    return "release 9;\ndatawindow(units=0 color=" + colour + " processing=0 )\n" + detail +
           "\ntable(column=(type=char(20) name=v dbname=\"v\" ) )\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"400\" name=v )\n"
           "data(" +
           data + " )\n";
}

struct Bench {
    explicit Bench(const std::string& syntax) {
        std::string error;
        EXPECT_EQ(ds.create(syntax, &error), 1) << error;
        EXPECT_TRUE(api.of_load());
        adapter.of_setwinapi(&api);
        EXPECT_EQ(adapter.of_setrequestor(&ds, progress), 1);
        wb = api.addworkbookooxml();
        sheet = api.addworksheet(wb, "Cells");
        band = adapter.of_getband("detail");
        band->of_setworksheet(sheet);
    }
    ~Bench() {
        if (wb) api.destroyworkbook(wb);
    }
    // The expression's cache key, registered with the adapter.
    std::string expression(std::string text) {
        adapter.of_addexpression(text);
        return text;
    }
    // A record that formats like a plain column of the band.
    static std::unique_ptr<n_fenqar_object> object(const std::string& type = "column") {
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = type;
        o->name = "v";
        o->coltype = "char";
        o->colid = 1;
        o->fontname = "Arial";
        o->fontsize = 9;
        o->halignment = 1;
        o->startcol = o->endcol = 1;
        return o;
    }
    uint32_t cell(long library_row, int column = 1) {
        return api.getcell(sheet, static_cast<int32_t>(library_row), static_cast<int16_t>(column));
    }
    nlohmann::json save(const std::string& name) {
        const auto path = written_path(name);
        EXPECT_EQ(api.saveworkbook(wb, path.string()), 1);
        api.destroyworkbook(wb);
        wb = 0;
        return read_workbook(path)["sheets"][0];
    }

    host::DataStore ds;
    n_fenqar_helper api;
    n_fenqar_requestor adapter;
    std::unique_ptr<n_fenqar_progress> progress;
    n_fenqar_band* band = nullptr;
    uint32_t wb = 0, sheet = 0;
};

// The A1-style name of a library cell (row from 0, column from 1).
inline std::string ref(long library_row, int column = 1) {
    std::string letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(library_row + 1);
}

} // namespace fenqar::test
