#include "host/base/file.h"
#include "host/workbook/writers.h"

#include <string>

namespace fenqar::workbook {

bool save_workbook(const Workbook& book, const std::string& path, std::string& why) {
    auto write = [&book](const std::string& file, std::string& reason) {
        return book.kind() == FileKind::xlsx ? write_xlsx(book, file, reason)
                                             : write_xls(book, file, reason);
    };
    // A staged file its holder keeps is written where it is: the holder puts it in place.
    if (host::base::is_held_staged(path)) return write(path, why);
    return host::base::replace_file(path, write, why);
}

} // namespace fenqar::workbook
