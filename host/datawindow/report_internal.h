// Helpers shared by the report engine's source files; not part of the public interface.
#pragma once

#include "host/datawindow/syntax.h"

#include <string>

namespace fenqar::host::detail {

// Whether a declaration is a report object (text, column, line ...), as opposed to the
// report, a band, the table, a group or a trailing section.
bool is_object_declaration(const Declaration& d);

// A property's text: a scalar's text, a list in its written form; "" for none.
std::string text_of(const SyntaxValue* v);

// A column object's edit style: edit, editmask, ddlb, dddw, checkbox or radiobuttons.
std::string edit_style(const Declaration& d);

} // namespace fenqar::host::detail
