#include "host/workbook/writers.h"

namespace fenqar::workbook {

// The .xls writer is not there yet: such a workbook is never saved.
bool write_xls(const Workbook&, const std::string&) {
    return false;
}

} // namespace fenqar::workbook
