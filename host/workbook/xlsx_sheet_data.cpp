/*
 * Turns a sheet's rows into XML in one string buffer and hands it to the file in large blocks.
 * Each row is bracketed by begin_row and end_row, and the cell calls between them append to the
 * buffer using the row number that begin_row stored as digits. The buffer is emptied only between
 * rows, so end_row can still rewrite or drop the open row. A failed write is remembered, and
 * finish, called after the last row, reports it.
 */
#include "host/workbook/xlsx_sheet_data.h"

#include <charconv>

namespace fenqar::workbook {

namespace {

// Tested only at a row's end, so the buffer can outgrow these 262,144 bytes by part of a row.
constexpr size_t flush_at = 1 << 18;

void append_number(std::string& out, double value) {
    char digits[32];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void append_int(std::string& out, uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Base 26 without a zero digit, hence the c - 1 at each step. Column 27 gives c = 28, which yields
// 'B', then c = 1, which yields 'A'; reversed, that is "AB". Four letters hold the largest
// int16_t.
void append_column(std::string& out, int16_t col) {
    char letters[4];
    int n = 0;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
}

// The XML escapes, and the control characters XML cannot hold as _xHHHH_ (tab and line feed
// stay as they are).
bool needs_escape(unsigned char c) {
    return c == '&' || c == '<' || c == '>' || (c < 0x20 && c != '\t' && c != '\n');
}

void append_escaped(std::string& out, std::string_view s) {
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!needs_escape(c)) continue;
        // Copies the untouched run before this character in one go; `from` then skips the
        // character itself.
        out.append(s, from, i - from);
        from = i + 1;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default: {
            static constexpr char hex[] = "0123456789ABCDEF";
            // Only values below 0x20 get here, so two hex digits do: 0x0B becomes _x000B_.
            const char code[] = {'_', 'x', '0', '0', hex[c >> 4], hex[c & 15], '_'};
            out.append(code, sizeof code);
        }
        }
    }
    out.append(s, from);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

void SheetData::begin_row(int32_t row, double points) {
    row_digits_.clear();
    append_int(row_digits_, static_cast<uint64_t>(row) + 1);
    row_start_ = out_.size();
    row_has_height_ = points > 0;
    row_has_cells_ = false;
    out_ += "<row r=\"";
    out_ += row_digits_;
    out_ += '"';
    if (row_has_height_) {
        out_ += " ht=\"";
        append_number(out_, points);
        out_ += "\" customHeight=\"1\"";
    }
    out_ += '>';
}

// Leaves the <c> tag open, so that the caller can add a type or close it.
void SheetData::cell_start(int16_t col, uint32_t style) {
    row_has_cells_ = true;
    out_ += "<c r=\"";
    append_column(out_, col);
    out_ += row_digits_;
    out_ += '"';
    if (style != 0) {
        out_ += " s=\"";
        append_int(out_, style);
        out_ += '"';
    }
}

void SheetData::number(int16_t col, double value, uint32_t style) {
    cell_start(col, style);
    out_ += "><v>";
    append_number(out_, value);
    out_ += "</v></c>";
}

void SheetData::text(int16_t col, std::string_view text, uint32_t style) {
    cell_start(col, style);
    out_ += " t=\"inlineStr\"><is><t";
    // Marks the tag's '>', so the attribute can be inserted before it once the escaped text is
    // known.
    const size_t at = out_.size();
    out_ += '>';
    append_escaped(out_, text);
    // Readers drop a text's leading and trailing blanks unless told to keep them.
    if (out_.size() > at + 1 && (is_space(out_[at + 1]) || is_space(out_.back())))
        out_.insert(at, " xml:space=\"preserve\"");
    out_ += "</t></is></c>";
}

void SheetData::blank(int16_t col, uint32_t style) {
    cell_start(col, style);
    out_ += "/>";
}

void SheetData::end_row() {
    if (row_has_cells_) {
        out_ += "</row>";
    } else if (row_has_height_) {
        // Overwrites the '>' that begin_row wrote last, making the row tag self-closing.
        out_.back() = '/';
        out_ += '>';
    } else {
        out_.resize(row_start_);
    }
    flush_if_full();
}

void SheetData::flush_if_full() {
    if (out_.size() < flush_at) return;
    // After one failure nothing more is written, and later text is discarded.
    failed_ = failed_ || std::fwrite(out_.data(), 1, out_.size(), to_) != out_.size();
    out_.clear();
}

bool SheetData::finish() {
    failed_ = failed_ || std::fwrite(out_.data(), 1, out_.size(), to_) != out_.size();
    out_.clear();
    return !failed_ && std::fflush(to_) == 0;
}

} // namespace fenqar::workbook
