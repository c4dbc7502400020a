// The transaction object of the report runtime (the application's SQLCA and its kind), over
// SQLite, the embedded database of this platform.
#pragma once

#include "host/datawindow/sql/column_value.h"
#include "host/datawindow/sql/statement.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fenqar::host::sql {

// SQLCode values.
inline constexpr long sql_ok = 0;
inline constexpr long sql_error = -1;
inline constexpr long sql_not_found = 100;

// SQLDBCode of a failure found before SQLite was asked (no connection, a statement that does
// not prepare on our side, an argument that does not convert): SQLite's own codes are above 0.
inline constexpr long dbcode_interface = -1;

struct ResultColumn {
    std::string name;   // as the statement names it (an alias when it has one)
    std::string table;  // the table it comes from; "" for an expression
    std::string origin; // the table's column it comes from; "" for an expression
};

struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<DbValue>> rows;
    // The SQL text that went to the database ("" when it never got there): the sqlsyntax of
    // a dberror event.
    std::string sqlsyntax;

    // The result column for a report column's dbname: "table.column" matches the column's
    // origin; a name without its table, or whose table does not match, matches a column's
    // name or origin. Case does not count. -1 when none matches; callers then go by position.
    int column_index(std::string_view dbname) const;
};

// Called for every row as it arrives (row counted from 1): 0 goes on, 1 stops the retrieval
// (the row stays), as a retrieverow event answers.
using RowHandler = std::function<int(long row, const std::vector<DbValue>& values)>;

class Transaction {
public:
    // Only SQLite ("", "SQLite" or "SQLite3", any case) connects.
    std::string DBMS;
    // The database file; ":memory:" is a private in-memory database.
    std::string Database;
    std::string ServerName, LogId, LogPass; // kept; SQLite has no server and no logins
    // Kept for the programs that set it: SQLite commits each statement by itself unless a
    // statement opens a transaction (BEGIN … COMMIT through ExecuteImmediate).
    bool AutoCommit = false;
    // Comma-separated Name=value pairs: Create=Yes creates a missing database file (without
    // it a missing file does not connect), ReadOnly=Yes opens the file read-only,
    // BusyTimeout=ms waits that long for a locked database (default 5000). Others are ignored.
    std::string DBParm;

    long SQLCode = 0;
    long SQLDBCode = 0;
    std::string SQLErrText;
    long SQLNRows = 0;

    Transaction() = default;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // CONNECT USING: answers SQLCode.
    long Connect();
    // DISCONNECT USING: commits an open transaction, closes; answers SQLCode.
    long Disconnect();
    // The connection's handle, 0 while not connected.
    std::intptr_t DBHandle() const;
    sqlite3* connection() const { return db_; }

    // EXECUTE IMMEDIATE: one or more statements without arguments; answers SQLCode.
    long ExecuteImmediate(std::string_view sql);

    // Runs a retrieval statement with its argument values (at most 20, in declaration order).
    // Answers the number of rows read, or -1 with SQLCode -1, SQLDBCode and SQLErrText set;
    // `out` keeps the columns, the rows read before a failure and the SQL text; with a row
    // handler the rows go to the handler only and `out` keeps none of them.
    // SQLCode is 100 when the statement gave no row. A statement is prepared once per text
    // and connection, and bound again for each call.
    long Retrieve(const Statement& statement, const std::vector<Argument>& values, ResultSet& out,
                  const RowHandler& on_row = {});

    // Between hold_read and its release_read, retrievals outside a transaction read one
    // snapshot of the database instead of locking the file for each statement (the many
    // small statements of nested reports). Holds nest; disconnecting ends them.
    void hold_read();
    void release_read();

private:
    void set_ok(long code = sql_ok);
    void set_error(long dbcode, std::string text);
    void set_db_error();

    sqlite3* db_ = nullptr;
    // Prepared retrieval statements by their SQL text, the most recent last; finalized before
    // the connection closes.
    std::vector<std::pair<std::string, sqlite3_stmt*>> prepared_;
    sqlite3_stmt* prepared(const std::string& sql);
    void finalize_prepared();
    sqlite3_stmt* read_held_ = nullptr; // the statement that keeps a held read open
    int read_holds_ = 0;
};

// Holds a read of `transaction`'s database for the scope.
class ReadHold {
public:
    explicit ReadHold(Transaction& transaction) : t_(transaction) { t_.hold_read(); }
    ~ReadHold() { t_.release_read(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    Transaction& t_;
};

} // namespace fenqar::host::sql
