// The nested report's DataStore: definition by name, the retrieval switch and silent retrieval.
#include "fenqar/nested/n_fenqar_datastore.h"

namespace fenqar {

n_fenqar_datastore::n_fenqar_datastore() {
    // Reading forbidden: the retrieval is cancelled and the rows already held stay.
    define_event("retrievestart",
                 [this](host::ui::EventArgs&) -> long { return ib_retrievedata ? 0 : 1; });
    // No database error message, ever; the caller sees only the rows afterwards.
    define_event("dberror", [](host::ui::EventArgs&) -> long { return 1; });
}

bool n_fenqar_datastore::of_setdataobject(const std::string& as_dataobject) {
    set_data_object(as_dataobject);
    const std::string processing = describe("DataWindow.Processing");
    if (processing.empty() || processing == "!") return false;
    modify("DataWindow.NoUserPrompt=yes");
    return true;
}

void n_fenqar_datastore::of_retrieve(const std::vector<host::Value>& an_args,
                                     const std::vector<std::string>& as_argtypes) {
    of_retrieve(an_args, as_argtypes, nullptr);
}

void n_fenqar_datastore::of_retrieve(const std::vector<host::Value>& an_args,
                                     const std::vector<std::string>& as_argtypes,
                                     const host::ReportObject* instance) {
    (void)as_argtypes; // each value carries its own type
    if (ib_retrievedata) {
        if (host::SQLCA().DBHandle() != 0) {
            set_trans_object(&host::SQLCA());
        } else {
            ib_retrievedata = false;
        }
    }
    if (an_args.size() > host::sql::max_retrieve_arguments) return;
    std::vector<host::sql::Argument> arguments(an_args.begin(), an_args.end());
    if (instance && ib_retrievedata)
        retrieve_from(*instance, std::move(arguments));
    else
        retrieve_with(std::move(arguments));
}

} // namespace fenqar
