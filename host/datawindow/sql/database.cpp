/*
 * Creates a SQLite database from an SQL script when the database file is missing. The script is
 * read first, then base::replace_file is handed a callback that runs it on a temporary path.
 * Errors inside the callback come back through its reason text, which becomes the caller's
 * message.
 */
#include "host/datawindow/sql/database.h"

#include "host/base/file.h"

#include <sqlite3.h>

namespace fenqar::host::sql {

bool ensure_database(const std::filesystem::path& sql_file, const std::filesystem::path& db_file,
                     std::string& why) {
    std::error_code ec;
    if (std::filesystem::exists(db_file, ec)) return true;

    std::string sql;
    if (base::read_file(sql_file.string(), sql) != base::read_status::ok) {
        why = "cannot read " + sql_file.string();
        return false;
    }

    std::filesystem::path folder = db_file.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);

    auto build = [&](const std::string& temp, std::string& reason) {
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE the temporary file must already exist when this runs.
        if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            reason = "cannot build " + db_file.string() + ": " +
                     (db ? sqlite3_errmsg(db) : "out of memory");
            // A failed open can still hand out a handle that needs closing; null is accepted too.
            sqlite3_close_v2(db);
            return false;
        }
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        reason = message ? message : "";
        sqlite3_free(message);
        // Closing with a transaction open would roll its changes back, so such a script counts as
        // failed.
        if (rc == SQLITE_OK && !sqlite3_get_autocommit(db)) {
            rc = SQLITE_ERROR;
            reason = "the SQL text leaves a transaction open";
        }
        if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
            rc = SQLITE_ERROR;
            reason = "cannot close the new database";
        }
        std::filesystem::remove(temp + "-journal", ec);
        if (rc != SQLITE_OK) reason = sql_file.string() + ": " + reason;
        return rc == SQLITE_OK;
    };
    // Another builder may be first: its database stands (false with no reason).
    std::string reason;
    if (!base::replace_file(db_file.string(), build, reason, true) && !reason.empty()) {
        why = std::move(reason);
        return false;
    }
    return true;
}

} // namespace fenqar::host::sql
