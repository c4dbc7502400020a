// A graph queued for the spreadsheet application: where it goes, and the report that renders it.
#pragma once

#include "host/datawindow/report.h"

#include <memory>
#include <string>

namespace fenqar {

class n_fenqar_requestor;

struct ustr_graph {
    long row = 0; // the sheet's row of the first cell, from 1
    long col = 0; // the sheet's column of the first cell, from 1
    n_fenqar_requestor* requestor = nullptr;
    // A private copy of a child, nested or DataWindowChild report as it stood when queued; the
    // paste destroys it once the graph is copied.
    std::unique_ptr<host::DataStore> ds;
    std::string name;
    long offsetx = 0;
    long offsety = 0;
    long width = 0;
    long height = 0;
};

} // namespace fenqar
