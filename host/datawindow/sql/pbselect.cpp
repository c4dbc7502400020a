/*
 * Rewrites a PBSELECT text, made of nested NAME(…) elements, as one SQL SELECT. Parser turns the
 * text into a tree of Node and Item with a single moving cursor. Translator walks the root's items
 * in the order written, collects the pieces of each clause, and assembles them at the end in the
 * order SQL wants. Joins are kept aside until the walk is over, because they are resolved against
 * the table list gathered on the way. A nested select gets a Translator of its own. Errors travel
 * in the result, and the first one recorded stands.
 */
#include "host/datawindow/sql/pbselect.h"

#include "host/base/text.h"
#include "host/datawindow/sql/text.h"

#include <memory>
#include <optional>

namespace fenqar::host::sql {
namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names pass without being decoded. The cast is
// needed because char may be signed, which would make those bytes negative.
bool ident_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool ident_char(char c) {
    return ident_start(c) || (c >= '0' && c <= '9') || c == '$' || c == '#';
}

struct Node;

// One entry inside an element's parentheses: key=value, key=ELEMENT(…), ELEMENT(…) or a bare
// value such as the 400 of VERSION(400).
struct Item {
    // Empty for a bare value or a bare element. After parsing, an item holds either a value or an
    // element; when element is set, value stays empty.
    std::string key;
    std::string value;
    std::unique_ptr<Node> element;
};

struct Node {
    std::string name;
    std::vector<Item> items;

    // Returns the first match when a key is repeated. Items holding an element are passed over, so
    // a key=ELEMENT(…) entry is not mistaken for text.
    const Item* find(std::string_view key) const {
        for (const Item& it : items)
            if (!it.element && iequal(it.key, key)) return &it;
        return nullptr;
    }
    // A missing key and an empty value look the same here; callers that must tell them apart use
    // find.
    std::string get(std::string_view key) const {
        const Item* it = find(key);
        return it ? it->value : std::string();
    }
};

// A recursive descent parser: element() and items() call each other, and value() may go back to
// element(). After a failure the routines just return, so one Parser serves one parse. It holds a
// view, so the text must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::unique_ptr<Node> parse() {
        skip();
        auto node = element();
        if (!node) return nullptr;
        // The painter closes PBSELECT( before its ORDER(…) and ARG(…): they count as inside.
        for (skip(); pos_ < s_.size(); skip()) {
            Item item;
            item.element = element();
            if (!item.element) return nullptr;
            node->items.push_back(std::move(item));
        }
        return node;
    }
    const std::string& error() const { return error_; }

private:
    void skip() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    // The first message is kept, since the innermost routine fails at the exact place.
    void fail(const std::string& what) {
        if (error_.empty()) error_ = "PBSELECT: " + what + " at offset " + std::to_string(pos_);
    }
    // Gives an empty string and leaves the cursor alone when no name starts here, which callers
    // use as a test.
    std::string ident() {
        size_t start = pos_;
        if (pos_ < s_.size() && ident_start(s_[pos_]))
            while (pos_ < s_.size() && ident_char(s_[pos_]))
                ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    // NAME ( items )
    std::unique_ptr<Node> element() {
        // Bounds the recursion, so deeply nested input ends in an error and not in a full stack.
        // The count is lowered only on success, because a failure ends the whole parse.
        if (++depth_ > 32) {
            fail("nested too deeply");
            return nullptr;
        }
        auto node = std::make_unique<Node>();
        node->name = ident();
        if (node->name.empty()) {
            fail("name expected");
            return nullptr;
        }
        skip();
        if (pos_ >= s_.size() || s_[pos_] != '(') {
            fail("\"(\" expected after " + node->name);
            return nullptr;
        }
        ++pos_;
        if (!items(*node)) return nullptr;
        --depth_;
        return node;
    }

    // Called just after "(" and returns just after the matching ")". An empty pair of parentheses
    // is accepted.
    bool items(Node& node) {
        for (;;) {
            skip();
            if (pos_ >= s_.size()) {
                fail("missing \")\" of " + node.name);
                return false;
            }
            if (s_[pos_] == ')') {
                ++pos_;
                return true;
            }
            Item item;
            size_t start = pos_;
            // The character after the name decides what the item is: "(" an element, "=" a pair,
            // anything else a bare value. For an element or a bare value the cursor goes back to
            // start, because the routine called next reads the name itself. In VERSION(400) no
            // name is found and "400" is read as a bare value.
            std::string name = ident();
            skip();
            if (!name.empty() && pos_ < s_.size() && s_[pos_] == '(') {
                pos_ = start;
                item.element = element();
                if (!item.element) return false;
            } else if (!name.empty() && pos_ < s_.size() && s_[pos_] == '=') {
                ++pos_;
                skip();
                item.key = name;
                // The right-hand side may itself be an element; value() then fills item.element
                // and the key stays beside it.
                if (!value(item)) return false;
            } else {
                pos_ = start;
                if (!value(item)) return false;
            }
            node.items.push_back(std::move(item));
        }
    }

    bool value(Item& item) {
        if (pos_ >= s_.size()) {
            fail("value expected");
            return false;
        }
        char q = s_[pos_];
        if (q == '"' || q == '\'') {
            ++pos_;
            std::string out;
            while (pos_ < s_.size() && s_[pos_] != q) {
                char c = s_[pos_];
                // A tilde escapes a quote or another tilde: a~"b is read as a"b. Before other
                // characters, or at the end of the text, it is an ordinary character.
                if (c == '~' && pos_ + 1 < s_.size() &&
                    (s_[pos_ + 1] == '"' || s_[pos_ + 1] == '\'' || s_[pos_ + 1] == '~')) {
                    out += s_[pos_ + 1];
                    pos_ += 2;
                    continue;
                }
                out += c;
                ++pos_;
            }
            if (pos_ >= s_.size()) {
                fail("unterminated quoted value");
                return false;
            }
            ++pos_;
            item.value = std::move(out);
            return true;
        }
        size_t start = pos_;
        // Looks ahead for an element, with blanks allowed before its "(". Otherwise the cursor is
        // put back and the value runs up to the next blank or ")"; going on from the name would
        // lose its start, as ident() stops at the dot of t.c.
        std::string name = ident();
        skip();
        if (!name.empty() && pos_ < s_.size() && s_[pos_] == '(') {
            pos_ = start;
            item.element = element();
            return item.element != nullptr;
        }
        pos_ = start;
        while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != ')' && s_[pos_] != '\t' &&
               s_[pos_] != '\r' && s_[pos_] != '\n')
            ++pos_;
        // Happens when nothing stands between "=" and the closing parenthesis. An empty value has
        // to be written with quotes.
        if (pos_ == start) {
            fail("value expected");
            return false;
        }
        item.value = std::string(s_.substr(start, pos_ - start));
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

bool simple_ident(std::string_view seg) {
    if (seg.empty() || !ident_start(seg.front())) return false;
    for (char c : seg)
        if (!ident_char(c)) return false;
    return true;
}

// There is at least one part, even for an empty name. Doubled or trailing dots give empty parts,
// which simple_ident refuses. The parts are views into name.
std::vector<std::string_view> split_dots(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// "t.c" → "t"."c"; a name that is not a plain dotted path (an expression) stays as written.
std::string quote_name(std::string_view name) {
    auto parts = split_dots(name);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A star may stand unquoted only as the last part after a dot: "t.*" becomes "t".*, while
        // a lone "*" falls through to the next line and comes back unchanged.
        bool star = i + 1 == parts.size() && parts[i] == "*" && i > 0;
        // One unfit part returns the whole name untouched: "sum(t.c)" splits into "sum(t" and
        // "c)", and neither is a plain name. Parts that pass cannot contain a double quote, so
        // quoting them needs no escaping.
        if (!star && !simple_ident(parts[i])) return std::string(name);
        if (i) out += '.';
        out += star ? std::string("*") : "\"" + std::string(parts[i]) + "\"";
    }
    return out;
}

bool yes(std::string_view v) {
    return iequal(v, "yes") || iequal(v, "true") || v == "1";
}

struct Table {
    std::string name, alias;
    std::string key() const { return alias.empty() ? name : alias; }
    std::string sql() const {
        std::string s = quote_name(name);
        if (!alias.empty()) s += " AS " + quote_name(alias);
        return s;
    }
};

// One JOIN between two tables, given as indexes into tables_. The keep flags name the side whose
// unmatched rows stay in the result. used is set once the condition has been written into an ON,
// so that it is not written twice.
struct Join {
    size_t left = 0, right = 0;
    std::string condition;
    bool keep_left = false, keep_right = false;
    bool used = false;
};

// Holds the tables, arguments and LOGIC words of one select. These lists only grow during run, so
// each select needs a fresh object.
class Translator {
public:
    PbSelectTranslation run(const Node& root) {
        PbSelectTranslation out;
        if (!iequal(root.name, "PBSELECT")) {
            out.error = "PBSELECT expected, found " + root.name;
            return out;
        }
        std::vector<std::string> columns, where, group, having, order;
        // Pointers into the tree, so root must live until run returns. They are resolved after the
        // loop, which lets a JOIN stand before the TABLE it names.
        std::vector<const Node*> joins;
        bool distinct = false;
        for (const Item& item : root.items) {
            if (!item.element) {
                if (iequal(item.key, "DISTINCT"))
                    distinct = yes(item.value);
                else
                    return failed(out, "unexpected \"" + item.key + item.value + "\"");
                continue;
            }
            const Node& n = *item.element;
            if (iequal(n.name, "VERSION")) {
                continue;
            } else if (iequal(n.name, "TABLE")) {
                if (n.get("NAME").empty()) return failed(out, "TABLE without NAME");
                tables_.push_back({n.get("NAME"), n.get("ALIAS")});
            } else if (iequal(n.name, "COLUMN") || iequal(n.name, "COMPUTE")) {
                std::string name = n.get("NAME");
                if (name.empty()) return failed(out, n.name + " without NAME");
                // A COMPUTE is an expression by definition and is copied as written; only a COLUMN
                // is quoted.
                std::string col = iequal(n.name, "COLUMN") ? quote_name(name) : name;
                if (!n.get("ALIAS").empty()) col += " AS " + quote_name(n.get("ALIAS"));
                columns.push_back(col);
            } else if (iequal(n.name, "JOIN")) {
                joins.push_back(&n);
            } else if (iequal(n.name, "WHERE") || iequal(n.name, "HAVING")) {
                // WHERE and HAVING share this branch. The condition and its LOGIC are pushed
                // together, which keeps the two lists at the same length for logic_joined.
                std::string cond;
                if (!condition(n, cond, out)) return out;
                (iequal(n.name, "WHERE") ? where : having).push_back(cond);
                (iequal(n.name, "WHERE") ? where_logic_ : having_logic_).push_back(n.get("LOGIC"));
            } else if (iequal(n.name, "GROUP")) {
                if (n.get("NAME").empty()) return failed(out, "GROUP without NAME");
                group.push_back(quote_name(n.get("NAME")));
            } else if (iequal(n.name, "ORDER")) {
                if (n.get("NAME").empty()) return failed(out, "ORDER without NAME");
                // A missing ASC means ascending; DESC comes out only when ASC is present and is
                // not a yes.
                const Item* asc = n.find("ASC");
                order.push_back(quote_name(n.get("NAME")) +
                                (asc && !yes(asc->value) ? " DESC" : " ASC"));
            } else if (iequal(n.name, "ARG")) {
                if (n.get("NAME").empty()) return failed(out, "ARG without NAME");
                arguments_.push_back({n.get("NAME"), n.get("TYPE")});
            } else {
                return failed(out, n.name + "(…) is not supported");
            }
        }
        // from_clause starts from the first table without checking, so an empty list has to stop
        // here.
        if (tables_.empty()) return failed(out, "no TABLE");
        std::string from;
        std::vector<std::string> join_where;
        if (!from_clause(joins, from, join_where, out)) return out;

        std::string sql = distinct ? "SELECT DISTINCT " : "SELECT ";
        sql += columns.empty() ? std::string("*") : joined(columns, ", ");
        sql += " FROM " + from;
        if (!where.empty() || !join_where.empty()) {
            // Join conditions come first and are tied to the rest with AND. The written conditions
            // then need parentheses: with j, a OR b the result is j AND (a OR b), whereas without
            // them b alone would be enough to pass a row.
            std::string w = joined(join_where, " AND ");
            if (!where.empty())
                w += w.empty() ? logic_joined(where, where_logic_)
                               : " AND (" + logic_joined(where, where_logic_) + ")";
            sql += " WHERE " + w;
        }
        if (!group.empty()) sql += " GROUP BY " + joined(group, ", ");
        if (!having.empty()) sql += " HAVING " + logic_joined(having, having_logic_);
        if (!order.empty()) sql += " ORDER BY " + joined(order, ", ");
        out.sql = std::move(sql);
        out.arguments = std::move(arguments_);
        return out;
    }

private:
    static PbSelectTranslation& failed(PbSelectTranslation& out, const std::string& what) {
        if (out.error.empty()) out.error = "PBSELECT: " + what;
        return out;
    }

    static std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
        std::string s;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) s += sep;
            s += parts[i];
        }
        return s;
    }

    // Each condition's LOGIC joins it to the next one; a missing LOGIC means "and".
    static std::string logic_joined(const std::vector<std::string>& conds,
                                    const std::vector<std::string>& logic) {
        std::string s;
        for (size_t i = 0; i < conds.size(); ++i) {
            if (i) {
                // Word i-1 belongs to the condition before this one. Conditions a, b and c with
                // the words "or", "" and "" give "a or b AND c"; the word of the last condition is
                // not used.
                std::string l = i - 1 < logic.size() ? logic[i - 1] : std::string();
                s += " " + (l.empty() ? std::string("AND") : l) + " ";
            }
            s += conds[i];
        }
        return s;
    }

    // Both sides and the operator are copied as written, since they may be expressions. The right
    // side comes from EXP2 or from a nested select; if several are given, the last one counts.
    bool condition(const Node& n, std::string& cond, PbSelectTranslation& out) {
        std::string exp1 = n.get("EXP1"), op = n.get("OP");
        if (exp1.empty() || op.empty()) {
            failed(out, n.name + " without EXP1 or OP");
            return false;
        }
        std::string exp2;
        bool have_exp2 = false;
        for (const Item& it : n.items) {
            if (iequal(it.key, "EXP2") && !it.element) {
                exp2 = it.value;
                have_exp2 = true;
            } else if (iequal(it.key, "NEST") && it.element) {
                // The inner select needs its own table list, so that its FROM and its joins do not
                // mix with those of the outer one.
                Translator sub;
                PbSelectTranslation nested = sub.run(*it.element);
                if (!nested.ok()) {
                    failed(out, nested.error.substr(10));
                    return false;
                }
                // The caller gets one statement, so the inner arguments are added to the outer
                // list at the point where the nested select is met.
                for (auto& a : nested.arguments)
                    arguments_.push_back(a);
                exp2 = "(" + nested.sql + ")";
                have_exp2 = true;
            }
        }
        if (!have_exp2) {
            failed(out, n.name + " without EXP2");
            return false;
        }
        cond = exp1 + " " + op + " " + exp2;
        return true;
    }

    // The table a "t.c" name belongs to: its alias, or its name when it has none.
    std::optional<size_t> table_of(std::string_view column) const {
        // Splitting at the last dot keeps an owner prefix with the table: "own.t.c" looks for a
        // table keyed "own.t".
        auto dot = column.rfind('.');
        if (dot == std::string_view::npos) return std::nullopt;
        std::string_view t = column.substr(0, dot);
        for (size_t i = 0; i < tables_.size(); ++i)
            if (iequal(tables_[i].key(), t)) return i;
        return std::nullopt;
    }

    // Works in two steps: JOIN elements become Join records, then the tables are placed one by
    // one, each linked where possible to those already in the FROM text. Conditions that cannot
    // form an ON are handed back through where.
    bool from_clause(const std::vector<const Node*>& join_nodes, std::string& from,
                     std::vector<std::string>& where, PbSelectTranslation& out) {
        std::vector<Join> joins;
        for (const Node* n : join_nodes) {
            std::string left = n->get("LEFT"), right = n->get("RIGHT"), op = n->get("OP");
            if (left.empty() || right.empty())
                return failed(out, "JOIN without LEFT or RIGHT"), false;
            auto lt = table_of(left), rt = table_of(right);
            if (!lt || !rt)
                return failed(out, "JOIN of " + (lt ? right : left) + ", not a selected table"),
                       false;
            Join j;
            j.left = *lt;
            j.right = *rt;
            j.condition =
                quote_name(left) + " " + (op.empty() ? "=" : op) + " " + quote_name(right);
            for (const char* key : {"OUTER1", "OUTER2"}) {
                const Item* o = n->find(key);
                if (!o) continue;
                auto kept = table_of(o->value);
                // key[5] is the digit after "OUTER". A value naming the left table keeps the left
                // side, whichever key it came under. If its table is not found, the digit decides:
                // OUTER1 left, OUTER2 right. With both keys set, both sides can be kept.
                if (kept == j.left || (!kept && key[5] == '1'))
                    j.keep_left = true;
                else
                    j.keep_right = true;
            }
            // A condition within one table has no second table to join, and the placing loop would
            // never pick it up, so it goes to WHERE.
            if (j.left == j.right) {
                where.push_back(j.condition);
                continue;
            }
            joins.push_back(std::move(j));
        }

        // Tracks which tables are already in the FROM text. An ON may refer only to those and to
        // the table being added, so the placing order follows the joins and not just the TABLE
        // order.
        std::vector<bool> placed(tables_.size(), false);
        placed[0] = true;
        from = tables_[0].sql();
        for (size_t count = 1; count < tables_.size(); ++count) {
            // Next: the first table joined to one already placed, else the next one in order.
            size_t next = tables_.size();
            for (size_t t = 0; t < tables_.size() && next == tables_.size(); ++t) {
                if (placed[t]) continue;
                for (const Join& j : joins)
                    if (!j.used &&
                        ((j.left == t && placed[j.right]) || (j.right == t && placed[j.left])))
                        next = t;
            }
            // No unused join reaches a remaining table, so the next one in order is added with a
            // comma, as a cross product. It counts as placed from then on, and later tables may
            // join to it.
            if (next == tables_.size()) {
                for (size_t t = 0; t < tables_.size(); ++t)
                    if (!placed[t]) {
                        next = t;
                        break;
                    }
                placed[next] = true;
                from += ", " + tables_[next].sql();
                continue;
            }
            std::vector<std::string> conds;
            bool keep_placed = false, keep_next = false;
            // Gathers every unused condition between the new table and the placed ones into a
            // single ON. With tables a and b joined on two columns, both conditions end up there,
            // tied by AND. A join whose other table is not placed yet waits for a later round.
            for (Join& j : joins) {
                bool here =
                    (j.left == next && placed[j.right]) || (j.right == next && placed[j.left]);
                if (j.used || !here) continue;
                j.used = true;
                conds.push_back(j.condition);
                // LEFT in the PBSELECT means the join's left name, but in SQL it means the tables
                // already placed, so the flags may have to swap. With a placed first, LEFT b.id,
                // RIGHT a.id and OUTER1 b.id, the new table b is to be kept, which gives RIGHT
                // OUTER JOIN.
                bool next_is_left = j.left == next;
                if (j.keep_left) (next_is_left ? keep_next : keep_placed) = true;
                if (j.keep_right) (next_is_left ? keep_placed : keep_next) = true;
            }
            placed[next] = true;
            const char* kind = keep_placed && keep_next ? " FULL OUTER JOIN "
                               : keep_placed            ? " LEFT OUTER JOIN "
                               : keep_next              ? " RIGHT OUTER JOIN "
                                                        : " INNER JOIN ";
            from += kind + tables_[next].sql() + " ON " + joined(conds, " AND ");
        }
        return true;
    }

    std::vector<Table> tables_;
    std::vector<ArgumentDef> arguments_;
    std::vector<std::string> where_logic_, having_logic_;
};

std::string_view skip_blanks(std::string_view s) {
    return base::trim_start(s, base::white_space);
}

} // namespace

// A cheap test of the beginning only: the word in any case, then "(" after optional blanks. A text
// that passes can still fail to translate.
bool is_pbselect(std::string_view text) {
    std::string_view s = skip_blanks(text);
    if (s.size() < 8 || !iequal(s.substr(0, 8), "PBSELECT")) return false;
    return skip_blanks(s.substr(8)).starts_with("(");
}

PbSelectTranslation translate_pbselect(std::string_view text) {
    Parser parser(text);
    auto root = parser.parse();
    if (!root) {
        PbSelectTranslation out;
        out.error = parser.error();
        return out;
    }
    // The tree stays owned by root during the run, as the Translator keeps bare pointers to its
    // JOIN nodes.
    return Translator().run(*root);
}

} // namespace fenqar::host::sql
