/*
 * Reads report definition text into a tree of declarations and properties, looks up and changes
 * properties in it, and writes it back as text. Parsing is recursive descent over one cursor:
 * definition() takes header lines and the release, items() reads the body of a declaration, and
 * value() goes back into items() for a nested list. Failure travels up as false or nullopt, with
 * the message and position already in the SyntaxError. The writers lean on the reader's rules:
 * bare_safe() shares is_word_char() with the parser, and write_quoted() emits escapes that
 * quoted() decodes, so both sides must change together.
 */
#include "host/datawindow/syntax.h"

#include "host/datawindow/expr/utf8.h"

#include <cstddef>

namespace fenqar::host {

std::string SyntaxError::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

namespace {

// The template lets the const and the non-const find() share one search; V can't be deduced from
// the arguments, so both callers name it. Whole keys are tried first, so an item written flat as
// `font.face=` wins over a `font=(face=...)` list. Among equal keys the first item wins.
template <class Items, class V>
V* find_in(Items& items, std::string_view path) {
    for (auto& it : items)
        if (!it.key.empty() && iequals(it.key, path)) return &it.value;
    // A keyed list reached through a dotted path: `font=(face=...)` answers "font.face".
    for (auto& it : items) {
        // With path "font.face" and key "font", the length test is 9 > 5 and path[4] is '.', so
        // the search goes on inside the list with "face". A list without the name doesn't end the
        // search; later items with the same key are still tried.
        if (it.key.empty() || !it.value.is_list()) continue;
        if (path.size() > it.key.size() + 1 && path[it.key.size()] == '.' &&
            iequals(path.substr(0, it.key.size()), it.key)) {
            if (V* v = find_in<Items, V>(it.value.items, path.substr(it.key.size() + 1))) return v;
        }
    }
    return nullptr;
}

} // namespace

const SyntaxValue* Declaration::find(std::string_view path) const {
    return find_in<const std::vector<SyntaxItem>, const SyntaxValue>(items, path);
}

SyntaxValue* Declaration::find(std::string_view path) {
    return find_in<std::vector<SyntaxItem>, SyntaxValue>(items, path);
}

void Declaration::set(std::string_view path, SyntaxValue value) {
    // A bare new value takes over the quotes of the old one: setting bare Arial over "Tahoma"
    // stores Arial as double quoted. A value that comes with quotes of its own, or a list on
    // either side, replaces the old form as well.
    if (SyntaxValue* v = find(path)) {
        // Keep the way the property was written unless the new value needs another form.
        if (!value.is_list() && !v->is_list() && value.form == SyntaxValue::Form::bare &&
            v->form != SyntaxValue::Form::bare) {
            value.form = v->form;
        }
        *v = std::move(value);
        return;
    }
    // A dotted path that wasn't found becomes one flat item with the whole path as its key, even
    // if a keyed list for its first part exists. The append may move the items, so pointers taken
    // earlier from find() don't survive it.
    items.push_back({std::string(path), std::move(value)});
}

// Compares whole keys of the declaration's own items, without the descent into nested lists that
// find() makes. The first match goes and a later duplicate stays; false means nothing matched.
bool Declaration::erase(std::string_view path) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (!it->key.empty() && iequals(it->key, path)) {
            items.erase(it);
            return true;
        }
    }
    return false;
}

std::string Declaration::kind() const {
    return lower(keyword);
}

// ---------------------------------------------------------------------------------------
// Parsing

namespace {

// Bounds the recursion between items() and value(). A declaration's body is depth 1 and so is the
// outermost list of a single value; a list at depth 65 is refused.
constexpr int kMaxDepth = 64;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// A bare word ends at blanks and at the punctuation of the syntax.
bool is_word_char(char c) {
    // NUL is no word character, so a stray one in the input ends the word and then fails as
    // unexpected. '.', '[', '/' and '~' do count, which makes `header[1]` and `font.face` single
    // words.
    return !is_space(c) && c != '(' && c != ')' && c != '=' && c != ',' && c != ';' && c != '"' &&
           c != '\'' && c != '\0';
}

void append_utf8(std::string& out, uint32_t c) {
    expr::utf8::append(out, static_cast<char32_t>(c));
}

// Both entry points work on the same cursor, i_ with its position pos_. Code that looks ahead and
// steps back must save and restore the two together, or later errors point to the wrong place.
class Parser {
public:
    Parser(std::string_view text, SyntaxError& error) : s_(text), err_(error) {}

    std::optional<Definition> definition() {
        Definition def;
        read_header(def);
        while (true) {
            skip_space();
            if (at_end()) break;
            char c = s_[i_];
            // Painters write comment lines (`//objectcomments ...`) before the release line
            // and between declarations; they are kept with the header, and so are export
            // header lines that follow them before the definition begins.
            if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                def.header.push_back(read_line());
                continue;
            }
            // Header lines are accepted here until a release or a declaration has been read, and
            // just at the start of a line. The two advances step over "HA", so the stored line
            // begins with "$PB" as in read_header().
            if (def.release.empty() && def.declarations.empty() && line_start(i_) &&
                (s_.substr(i_).starts_with("$PB") || s_.substr(i_).starts_with("HA$PB"))) {
                if (s_[i_] == 'H') {
                    advance();
                    advance();
                }
                def.header.push_back(read_line());
                continue;
            }
            if (c == ';') { // stray terminators occur in hand-edited files
                advance();
                continue;
            }
            if (!is_word_char(c)) return fail("expected a declaration");
            SourcePos pos = pos_;
            std::string word = read_word();
            // The release is tested before the '(' because it has its own form, `release N;`,
            // where the ';' may be absent. A second release line replaces the number of the first.
            if (iequals(word, "release")) {
                skip_space();
                if (at_end() || !is_word_char(s_[i_]))
                    return fail("expected a release number after 'release'");
                def.release = read_word();
                skip_space();
                if (!at_end() && s_[i_] == ';') advance();
                continue;
            }
            skip_space();
            // Reported at the keyword, since the cursor has already moved past it and the blanks
            // behind it.
            if (at_end() || s_[i_] != '(') return fail_at(pos, "expected '(' after '" + word + "'");
            SourcePos open = pos_;
            advance();
            Declaration d;
            d.keyword = std::move(word);
            d.pos = pos;
            if (!items(d.items, open, 1)) return std::nullopt;
            def.declarations.push_back(std::move(d));
        }
        return def;
    }

    std::optional<SyntaxValue> single_value() {
        skip_space();
        if (at_end()) return fail("expected a value");
        SyntaxValue v;
        // Depth 0 marks a value that stands alone. It turns off the splitting of a number from a
        // following property name in value(), as no property can follow here.
        if (!value(v, 0)) return std::nullopt;
        skip_space();
        if (!at_end()) return fail("unexpected text after the value");
        return v;
    }

private:
    bool at_end() const { return i_ >= s_.size(); }

    // Must not be called at the end of the text. A two-byte character such as C3 A9 moves the
    // column once: C3 counts, A9 has the top bits 10 and doesn't.
    void advance() {
        unsigned char c = static_cast<unsigned char>(s_[i_++]);
        if (c == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++pos_.column; // continuation bytes do not start a character
        }
    }

    void skip_space() {
        while (!at_end() && is_space(s_[i_]))
            advance();
    }

    // The nullopt converts to whichever optional the caller returns; functions that answer bool
    // write `fail(...), false` to set the error and still return false.
    std::nullopt_t fail(std::string message) { return fail_at(pos_, std::move(message)); }
    std::nullopt_t fail_at(SourcePos p, std::string message) {
        err_.message = std::move(message);
        err_.line = p.line;
        err_.column = p.column;
        return std::nullopt;
    }

    // Export header lines ($PBExportHeader$..., $PBExportComments$...), optionally behind the
    // "HA" marker of 8-bit exports, at the top of the file.
    void read_header(Definition& def) {
        while (true) {
            std::size_t save = i_;
            SourcePos save_pos = pos_;
            skip_space();
            std::string_view rest = s_.substr(i_);
            std::size_t skip = 0;
            if (rest.starts_with("HA$PB"))
                skip = 2;
            else if (!rest.starts_with("$PB")) {
                // The blanks skipped in the look ahead are given back, so the cursor stands where
                // the last header line ended.
                i_ = save;
                pos_ = save_pos;
                return;
            }
            for (std::size_t k = 0; k < skip; ++k)
                advance();
            def.header.push_back(read_line());
        }
    }

    // The rest of the line, without its line end.
    std::string read_line() {
        // Stops in front of the '\n' and leaves it to skip_space(). The '\r' of a CRLF line end is
        // cut from the result.
        std::size_t start = i_;
        while (!at_end() && s_[i_] != '\n')
            advance();
        std::string line(s_.substr(start, i_ - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    // Length of the number that opens `w` (digits, one decimal point), 0 when none.
    static std::size_t number_prefix(std::string_view w) {
        // A sign counts in the length but isn't enough alone: "-1.5x" gives 4, "1.2.3" gives 3
        // because the second point ends the number, and "-" or "." gives 0 for want of a digit.
        std::size_t n = 0;
        if (n < w.size() && (w[n] == '-' || w[n] == '+')) ++n;
        std::size_t digits = 0;
        bool point = false;
        while (n < w.size() && ((w[n] >= '0' && w[n] <= '9') || (w[n] == '.' && !point))) {
            if (w[n] == '.')
                point = true;
            else
                ++digits;
            ++n;
        }
        if (digits == 0) return 0;
        return n;
    }

    bool line_start(std::size_t at) const {
        while (at > 0 && (s_[at - 1] == ' ' || s_[at - 1] == '\t'))
            --at;
        return at == 0 || s_[at - 1] == '\n' || s_[at - 1] == '\r';
    }

    std::string read_word() {
        std::size_t start = i_;
        while (!at_end() && is_word_char(s_[i_]))
            advance();
        return std::string(s_.substr(start, i_ - start));
    }

    // Entries up to the closing parenthesis; `open` is where the list began.
    bool items(std::vector<SyntaxItem>& out, SourcePos open, int depth) {
        // Commas and blanks separate entries equally and repeated commas add nothing, so `(a,,b)`
        // and `(a b)` both give two items. The caller has already consumed the '('.
        if (depth > kMaxDepth) return fail("nesting too deep"), false;
        while (true) {
            skip_space();
            if (at_end()) return fail_at(open, "'(' is never closed"), false;
            char c = s_[i_];
            if (c == ')') {
                advance();
                return true;
            }
            if (c == ',') {
                advance();
                continue;
            }
            if (c == '=' || c == ';') return fail(std::string("unexpected '") + c + "'"), false;
            SyntaxItem item;
            if (is_word_char(c)) {
                // A key when an '=' follows, else a bare positional value.
                std::size_t save = i_;
                SourcePos save_pos = pos_;
                std::string word = read_word();
                skip_space();
                if (!at_end() && s_[i_] == '=') {
                    advance();
                    skip_space();
                    // value() reads the current character without testing for the end, so the end
                    // has to be ruled out here. An empty value must be written as `key=""`.
                    if (at_end() || s_[i_] == ')' || s_[i_] == ',')
                        return fail("expected a value after '" + word + "='"), false;
                    item.key = std::move(word);
                    if (!value(item.value, depth)) return false;
                } else {
                    // The word was no key, so the cursor goes back and value() reads it again,
                    // this time with a parenthesis that belongs to it, as in `char(20)`. The test
                    // below comes first so that a missing ')' is reported at the declaration that
                    // lacks it, not at the next one's parenthesis.
                    i_ = save;
                    pos_ = save_pos;
                    // `keyword(` opening a line inside a declaration: the declaration above
                    // lacks its ')'.
                    if (depth == 1 && save + word.size() < s_.size() &&
                        s_[save + word.size()] == '(' && line_start(save))
                        return fail_at(open, "'(' is never closed"), false;
                    if (!value(item.value, depth)) return false;
                }
            } else if (!value(item.value, depth)) {
                return false;
            }
            out.push_back(std::move(item));
        }
    }

    // The caller makes sure that a character is left. `depth` is that of the enclosing list, and a
    // nested list is read one deeper.
    bool value(SyntaxValue& v, int depth) {
        char c = s_[i_];
        if (c == '"' || c == '\'') return quoted(v);
        if (c == '(') {
            SourcePos open = pos_;
            advance();
            v.form = SyntaxValue::Form::list;
            return items(v.items, open, depth + 1);
        }
        if (!is_word_char(c)) return fail(std::string("unexpected '") + c + "'"), false;
        v.form = SyntaxValue::Form::bare;
        std::size_t start_word = i_;
        SourcePos start_pos = pos_;
        v.text = read_word();
        // `method=0distill.customPostScript="0"`: some painters run a number straight into
        // the next property's name; the number ends where the name begins.
        if (depth >= 1 && !at_end() && s_[i_] == '=') {
            // For `0distill.customPostScript=` the word is the whole text up to '=', and the
            // prefix length is 1. The cursor returns to the start and advances by one, v.text
            // becomes "0", and items() then reads `distill.customPostScript` as the next key.
            std::size_t n = number_prefix(v.text);
            if (n > 0 && n < v.text.size()) {
                char next = v.text[n];
                if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_') {
                    i_ = start_word;
                    pos_ = start_pos;
                    while (i_ < start_word + n)
                        advance();
                    v.text.resize(n);
                    return true;
                }
            }
        }
        // `type=char(20)`, `decimal(2)`: a parenthesis right after a bare word belongs to it.
        if (!at_end() && s_[i_] == '(') {
            SourcePos open = pos_;
            int level = 0;
            std::size_t start = i_;
            // Copies nested parentheses as plain text, counting levels until the first one closes.
            // A line end, a quote or '=' stops the scan early, so an unclosed parenthesis is
            // reported at its opening instead of swallowing the properties after it.
            while (!at_end()) {
                char d = s_[i_];
                if (d == '(')
                    ++level;
                else if (d == ')' && --level == 0)
                    break;
                else if (d == '\n' || d == '"' || d == '\'' || d == '=')
                    break;
                advance();
            }
            if (at_end() || s_[i_] != ')') return fail_at(open, "'(' is never closed"), false;
            advance();
            v.text.append(s_.substr(start, i_ - start));
        }
        return true;
    }

    bool quoted(SyntaxValue& v) {
        SourcePos open = pos_;
        char q = s_[i_];
        v.form = q == '"' ? SyntaxValue::Form::double_quoted : SyntaxValue::Form::single_quoted;
        advance();
        std::string& out = v.text;
        while (true) {
            // Line breaks are allowed inside quotes, so a missing end quote may show up far below;
            // the error therefore names the opening quote.
            if (at_end()) return fail_at(open, "text is never closed"), false;
            char c = s_[i_];
            if (c == q) {
                advance();
                return true;
            }
            if (c != '~') {
                out += c;
                advance();
                continue;
            }
            advance();
            if (at_end()) {
                out += '~';
                continue;
            }
            char e = s_[i_];
            // Takes up to `max` digits and stops at the first character that isn't one in this
            // base. With no digit at all it consumes nothing and answers nullopt.
            auto digits = [&](int base, int max) {
                uint32_t code = 0;
                int n = 0;
                while (n < max && !at_end()) {
                    char d = s_[i_];
                    int dv = -1;
                    if (d >= '0' && d <= '9')
                        dv = d - '0';
                    else if (base == 16 && d >= 'a' && d <= 'f')
                        dv = d - 'a' + 10;
                    else if (base == 16 && d >= 'A' && d <= 'F')
                        dv = d - 'A' + 10;
                    if (dv < 0 || dv >= base) break;
                    code = code * static_cast<uint32_t>(base) + static_cast<uint32_t>(dv);
                    ++n;
                    advance();
                }
                return n > 0 ? std::optional<uint32_t>(code) : std::nullopt;
            };
            switch (e) {
            case 't':
                out += '\t';
                advance();
                break;
            case 'r':
                out += '\r';
                advance();
                break;
            case 'n':
                out += '\n';
                advance();
                break;
            case 'f':
                out += '\f';
                advance();
                break;
            case 'v':
                out += '\v';
                advance();
                break;
            case 'b':
                out += '\b';
                advance();
                break;
            case 'o':
            case 'O':
            case 'h':
            case 'H': {
                advance();
                // `~h41` and `~o101` both give code 65, an 'A'. Without a digit after it the
                // letter stands for itself, so `~hx` reads as "hx".
                auto code = digits(e == 'o' || e == 'O' ? 8 : 16, e == 'o' || e == 'O' ? 3 : 2);
                if (code)
                    append_utf8(out, *code);
                else
                    out += e;
                break;
            }
            default:
                if (e >= '0' && e <= '9') {
                    // The cursor is still on the digit `e`, so digits() finds at least one and the
                    // dereference holds. `~065` gives 'A'; a fourth digit would be ordinary text.
                    append_utf8(out, *digits(10, 3));
                } else {
                    out += e; // ~" ~' ~~ and any other character stand for themselves
                    advance();
                }
            }
        }
    }

    std::string_view s_;
    // Written on failure alone: after a successful parse it still holds what the caller had in it.
    SyntaxError& err_;
    std::size_t i_ = 0;
    SourcePos pos_;
};

} // namespace

// Blank or empty text is no fault and gives a definition without declarations. After a fault the
// declarations already read are dropped with the parser's local result.
std::optional<Definition> parse_definition(std::string_view text, SyntaxError& error) {
    Parser p(text, error);
    return p.definition();
}

std::optional<SyntaxValue> parse_value(std::string_view text, SyntaxError& error) {
    Parser p(text, error);
    return p.single_value();
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Tells whether value() would read the text back unchanged as one bare word. Empty text and text
// with '~' are refused and so get quotes, where '~' is doubled.
bool bare_safe(std::string_view t) {
    std::size_t open = t.find('(');
    std::string_view word = t.substr(0, open);
    if (word.empty()) return false;
    for (char c : word)
        if (!is_word_char(c) || c == '~') return false;
    if (open == std::string_view::npos) return true;
    // `char(20)`: a balanced parenthesis after the word, as the reader absorbs it.
    int level = 0;
    // In "char(20)" the level returns to 0 at index 7, the last character, so it passes;
    // "char(20)x" fails because text follows. Blanks and commas are fine inside the parentheses,
    // as in "decimal(10, 2)".
    for (std::size_t i = open; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\n' || c == '"' || c == '\'' || c == '=') return false;
        if (c == '(')
            ++level;
        else if (c == ')' && --level == 0)
            return i + 1 == t.size();
    }
    return false;
}

// Escapes the quote in use and leaves the other kind alone: `it's` needs no '~' between double
// quotes. Other control characters go out raw, which quoted() copies as they are.
void write_quoted(std::string& out, std::string_view t, char q) {
    out += q;
    for (char c : t) {
        switch (c) {
        case '~':
            out += "~~";
            break;
        case '\t':
            out += "~t";
            break;
        case '\r':
            out += "~r";
            break;
        case '\n':
            out += "~n";
            break;
        default:
            if (c == q) out += '~';
            out += c;
        }
    }
    out += q;
}

void write_value_to(std::string& out, const SyntaxValue& v) {
    switch (v.form) {
    case SyntaxValue::Form::list: {
        out += '(';
        // One keyed entry is enough to switch the list from commas to a blank after each entry:
        // `(a,b)` against `(face="Arial" height=10 )`. items() reads both.
        bool keyed = false;
        for (const auto& it : v.items)
            keyed = keyed || !it.key.empty();
        bool first = true;
        for (const auto& it : v.items) {
            if (!keyed && !first) out += ',';
            first = false;
            if (!it.key.empty()) {
                out += it.key;
                out += '=';
            }
            write_value_to(out, it.value);
            if (keyed) out += ' ';
        }
        out += ')';
        break;
    }
    case SyntaxValue::Form::bare:
        // Text set as bare may hold blanks or be empty. It then gets double quotes, so its text
        // survives a new reading although its form becomes double_quoted.
        if (bare_safe(v.text))
            out += v.text;
        else
            write_quoted(out, v.text, '"');
        break;
    case SyntaxValue::Form::double_quoted:
        write_quoted(out, v.text, '"');
        break;
    case SyntaxValue::Form::single_quoted:
        write_quoted(out, v.text, '\'');
        break;
    }
}

} // namespace

std::string write_value(const SyntaxValue& value) {
    std::string out;
    write_value_to(out, value);
    return out;
}

std::string write_declaration(const Declaration& d) {
    std::string out = d.keyword;
    out += '(';
    bool data = d.kind() == "data";
    // The group level leads its declaration: readers look for "group(level=N ".
    std::vector<const SyntaxItem*> order;
    // Two passes move the level to the front and keep the other items in their order. The pointers
    // refer into d.items, which must not change while they are in use.
    for (const auto& it : d.items)
        if (d.kind() == "group" && iequals(it.key, "level")) order.push_back(&it);
    for (const auto& it : d.items)
        if (!(d.kind() == "group" && iequals(it.key, "level"))) order.push_back(&it);
    for (const SyntaxItem* it : order) {
        if (!it->key.empty()) {
            out += it->key;
            out += '=';
        } else if (data) {
            out += ' ';
        }
        // A name loses its quotes if it can stand bare, so `name="t_1"` is written `name=t_1`.
        // Otherwise it keeps the form it has.
        if (iequals(it->key, "name") && !it->value.is_list() && bare_safe(it->value.text)) {
            out += it->value.text; // names are written bare
        } else {
            write_value_to(out, it->value);
        }
        // Positional data values get a blank before and a comma after, so two values come out as
        // `data( 1, 2, )`. The last comma is harmless to items(), which skips it.
        out += data && it->key.empty() ? "," : " ";
    }
    if (data) out += ' ';
    out += ')';
    return out;
}

// The release comes first wherever it stood in the source. Comment lines kept in def.header are
// not written either.
std::string write_definition(const Definition& def, bool with_data) {
    std::string out;
    if (!def.release.empty()) out += "release " + def.release + ";\n";
    for (const auto& d : def.declarations) {
        if (!with_data && d.kind() == "data") continue;
        out += write_declaration(d);
        out += '\n';
    }
    return out;
}

} // namespace fenqar::host
