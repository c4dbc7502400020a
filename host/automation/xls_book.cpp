// Opening an .xls file for the server and saving it with its placed pictures.
#include "host/automation/server.h"

namespace fenqar::host::automation::detail {

bool load_xls(const std::string& path, Book&, std::string& why) {
    why = "'" + path + "': .xls files are not opened yet";
    return false;
}

bool save_xls(const Book& book, std::string& why) {
    why = "'" + book.path + "': .xls files are not saved yet";
    return false;
}

} // namespace fenqar::host::automation::detail
