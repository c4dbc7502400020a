// The report painter's PBSELECT form of a retrieval statement, translated into SQL.
#pragma once

#include "host/datawindow/sql/statement.h"

#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host::sql {

// True when the text is a PBSELECT( … ) (blanks before it and any case allowed).
bool is_pbselect(std::string_view text);

struct PbSelectTranslation {
    std::string sql;
    std::vector<ArgumentDef> arguments; // its ARG(NAME=… TYPE=…) declarations
    std::string error;
    bool ok() const { return error.empty(); }
};

// Translates PBSELECT( VERSION(400) [DISTINCT=yes] TABLE(NAME= [ALIAS=]) COLUMN(NAME= [ALIAS=])
// COMPUTE(NAME= [ALIAS=]) JOIN(LEFT= OP= RIGHT= [OUTER1=] [OUTER2=]) WHERE(EXP1= OP= EXP2=|NEST=
// [LOGIC=]) GROUP(NAME=) HAVING(…as WHERE…) ORDER(NAME= ASC=yes|no) ARG(NAME= TYPE=) ) into a
// SELECT; elements after the closing parenthesis (the painter writes ORDER and ARG there)
// count as inside. Table and column names are quoted; expressions (EXP1, EXP2, COMPUTE) stand as
// written, so their :name placeholders stay placeholders. Joins become JOIN … ON in the FROM
// clause, an OUTERn naming the table whose rows are all kept (LEFT, RIGHT or FULL OUTER JOIN).
PbSelectTranslation translate_pbselect(std::string_view text);

} // namespace fenqar::host::sql
