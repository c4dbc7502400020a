// The file writers behind SaveWorkBook.
#pragma once

#include "host/workbook/model.h"

#include <string>

namespace fenqar::workbook {

// Writes the workbook in its own format to `path` through a staged file beside it, renamed over
// `path` only when complete: a failed save leaves an existing file as it was and nothing beside
// it, with the reason in `why`.
bool save_workbook(const Workbook& book, const std::string& path, std::string& why);

// Write the whole file to `path` (the staged file); false, with the reason in `why`, on any
// failure.
bool write_xlsx(const Workbook& book, const std::string& path, std::string& why);
bool write_xls(const Workbook& book, const std::string& path, std::string& why);

} // namespace fenqar::workbook
