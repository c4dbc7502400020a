// The database of the bundled examples: built from its SQL text on first use.
#pragma once

#include <filesystem>
#include <string>

namespace fenqar::host::sql {

// Builds `db_file` by running the SQL text of `sql_file` when `db_file` does not exist yet.
// The database is built in a temporary file beside it and renamed into place once complete,
// so a failed or interrupted build never leaves a partial database, and a database that
// appeared meanwhile is kept. Answers true when `db_file` exists afterwards; otherwise false
// with the reason in `why`.
bool ensure_database(const std::filesystem::path& sql_file, const std::filesystem::path& db_file,
                     std::string& why);

} // namespace fenqar::host::sql
