// Binding small definitions for the tests of the report structure and the object records.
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

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace fenqar::test {

// Binary mode keeps the line ends as stored. A file that cannot be opened yields "", with no
// failure reported here.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string fixture(const std::string& name) {
    return read_text(source_dir() / "tests/datawindow/fixtures" / name);
}

inline std::string example(const std::string& name) {
    return read_text(source_dir() / "examples" / name);
}

enum class Kind { datastore, datawindow };

// A report bound as an exported report, with its own platform services and progress object.
struct Model {
    // The report is created first and the adapter bound last, after its platform services are set;
    // result keeps what of_setrequestor answered. The size counts just for a datawindow, and only
    // with a width above 0.
    explicit Model(const std::string& syntax, Kind kind = Kind::datastore, bool sparse = true,
                   int width = 0, int height = 0) {
        if (kind == Kind::datawindow) {
            auto dw = std::make_unique<host::DataWindow>();
            create(*dw, syntax);
            if (width > 0) dw->resize(width, height);
            report = std::move(dw);
        } else {
            auto ds = std::make_unique<host::DataStore>();
            create(*ds, syntax);
            report = std::move(ds);
        }
        progress = std::make_unique<n_fenqar_progress>();
        progress->ib_processsparse = sparse;
        adapter.of_setwinapi(&api);
        result = adapter.of_setrequestor(report.get(), progress);
    }
    // ASSERT_EQ needs a function returning void and leaves just this one on failure, so the
    // constructor still goes on to bind and a test has to check result itself.
    static void create(host::ReportObject& r, const std::string& syntax) {
        std::string error;
        ASSERT_EQ(r.create(syntax, &error), 1) << error;
    }

    // Asks of_containtband first, so an unknown name gives null without reaching of_getband.
    n_fenqar_band* band(const std::string& name) {
        return adapter.of_containtband(name) ? adapter.of_getband(name) : nullptr;
    }
    // The comparison is exact, and a column declared as Code_1 is found as code_1. Null stands for
    // a missing band as well as a missing object.
    n_fenqar_object* object(const std::string& band_name, const std::string& name) {
        n_fenqar_band* b = band(band_name);
        if (!b) return nullptr;
        for (const auto& o : b->inv_objects)
            if (o->name == name) return o.get();
        return nullptr;
    }
    std::vector<std::string> band_names() const {
        std::vector<std::string> names;
        for (const auto& b : adapter.of_getbands())
            names.push_back(b->of_getname());
        return names;
    }

    // Members are destroyed in reverse order, so the adapter goes before the progress object, the
    // report and the services it was given.
    n_fenqar_helper api;
    std::unique_ptr<host::ReportObject> report;
    std::unique_ptr<n_fenqar_progress> progress;
    n_fenqar_requestor adapter;
    int result = 0;
};

} // namespace fenqar::test
