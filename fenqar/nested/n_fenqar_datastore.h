// The DataStore that holds the rows of one nested report: its definition loaded by name
// without prompting, a switch that allows or forbids reading from the database, and a
// retrieval that never shows a message.
#pragma once

#include "host/datawindow/report.h"

#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_datastore : public host::DataStore {
public:
    n_fenqar_datastore();

    // Loads the definition of that name; true when it describes its processing, and then
    // retrieval arguments are never prompted for.
    bool of_setdataobject(const std::string& as_dataobject);
    void of_setretrievedata(bool ab_retrieve) { ib_retrievedata = ab_retrieve; }
    bool of_isretrievedata() const { return ib_retrievedata; }
    // While reading is allowed, connects to the default transaction (or switches reading off
    // for good when it is not connected); then retrieves with the values in order, at most 20,
    // none for a report without arguments. The types travel with the values.
    void of_retrieve(const std::vector<host::Value>& an_args,
                     const std::vector<std::string>& as_argtypes);
    // The same, taking the rows of `instance` (the runtime's own instance of this report for
    // the parent row) where it was retrieved the same way, so the database is read once.
    void of_retrieve(const std::vector<host::Value>& an_args,
                     const std::vector<std::string>& as_argtypes,
                     const host::ReportObject* instance);

private:
    bool ib_retrievedata = false;
};

} // namespace fenqar
