// The file writers behind SaveWorkBook.
#pragma once

#include "host/workbook/model.h"

#include <string>

namespace fenqar::workbook {

// Writes the workbook in its own format to `path` through a temporary file in the same folder,
// renamed over `path` only when complete: a failed save leaves an existing file as it was.
bool save_workbook(const Workbook& book, const std::string& path);

// Write the whole file to `path` (the temporary file); false on any failure.
bool write_xlsx(const Workbook& book, const std::string& path);
bool write_xls(const Workbook& book, const std::string& path);

} // namespace fenqar::workbook
