// Recursive-descent parser of the report expression language.
#include "host/base/text.h"
#include "host/datawindow/expr/functions.h"
#include "host/datawindow/expr/program.h"
#include "host/datawindow/expr/utf8.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace fenqar::host::expr {

namespace detail {
namespace {

// Bounds that keep a hostile text from exhausting the stack.
constexpr int max_nesting = 96;
// Limits the height of the finished tree, which nesting_ does not cover: a chain such as 1+1+1 is
// read by a loop without recursion, yet each operator puts another level on the left side.
constexpr int max_depth = 192;
// In bytes, 1048576; compile() tests it before any lexing.
constexpr std::size_t max_text = 1 << 20;

// The parser holds one of these at a time as its lookahead. num carries the value of a number or
// the number of a "#3" column, and pos is the byte offset that error reports use. A default token
// is the end token.
struct Tok {
    enum Kind { end, number, string, ident, column, punct } kind = end;
    std::string text; // identifier (lower case), string contents, or the punctuation
    double num = 0;
    std::size_t pos = 0;
};

// Links an aggregate's lower-case name to its enumerator.
struct AggInfo {
    const char* name;
    Agg agg;
};

// Kept apart from the function table because "max" and "min" are in both. call() decides between
// them by the argument count and by whether a range clause is present.
constexpr AggInfo aggregates[] = {
    {"sum", Agg::sum},
    {"avg", Agg::avg},
    {"count", Agg::count},
    {"max", Agg::max},
    {"min", Agg::min},
    {"first", Agg::first},
    {"last", Agg::last},
    {"cumulativesum", Agg::cumulativesum},
    {"cumulativepercent", Agg::cumulativepercent},
    {"percent", Agg::percent},
};

// Bytes from 0x80 up count as letters, so names in UTF-8 pass through whole without being decoded.
bool ident_start(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
// "$", "#" and "%" are allowed only after the first character. "-" is not a name character, so a-b
// is a subtraction.
bool ident_char(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '%' || c >= 0x80;
}

using base::lower_ascii;

// Reads the text once, with one token of lookahead. A grammar method starts with tok_ on its first
// token and leaves it on the first token after its construct. A null result means that fail() has
// recorded the error, so callers only have to pass the null on.
class Parser {
public:
    Parser(std::string_view text, const Names* names, Program& prog)
        : s_(text), names_(names), prog_(prog) {}

    NodePtr parse() {
        advance();
        if (failed_) return nullptr;
        // Blank text gets a status of its own instead of a syntax error.
        if (tok_.kind == Tok::end) return fail(Status::empty, 0);
        NodePtr n = expression();
        // Whatever is left after a full expression is an error: in "1 2" it is reported at offset
        // 2.
        if (!failed_ && tok_.kind != Tok::end) return fail(Status::syntax_error, tok_.pos);
        if (failed_) return nullptr;
        return n;
    }

private:
    std::string_view s_;
    const Names* names_;
    Program& prog_;
    std::size_t i_ = 0;
    Tok tok_;
    int nesting_ = 0;
    bool failed_ = false;

    // The first error wins, since later ones would only follow from it. Setting the token to end
    // stops the loops that look for an operator or a comma, and the null return lets callers fail
    // and return in one statement.
    NodePtr fail(Status st, std::size_t pos) {
        if (!failed_) {
            failed_ = true;
            prog_.status = st;
            prog_.error_offset = pos;
        }
        tok_.kind = Tok::end;
        return nullptr;
    }

    // ---- lexer ------------------------------------------------------------------------------

    void advance() {
        // After a failure the end token set by fail() has to stay in place, so nothing more is
        // read.
        if (failed_) return;
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
        tok_ = Tok{};
        tok_.pos = i_;
        if (i_ >= s_.size()) return;
        const auto c = static_cast<unsigned char>(s_[i_]);
        if (std::isdigit(c) || (c == '.' && i_ + 1 < s_.size() &&
                                std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            lex_number();
        } else if (c == '"' || c == '\'') {
            lex_string(static_cast<char>(c));
        } else if (c == '#' && i_ + 1 < s_.size() &&
                   std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
            std::size_t j = i_ + 1;
            long v = 0;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                // Further digits are consumed but no longer added, which keeps the value at 999999
                // or less, so the conversion to int in primary() cannot overflow.
                if (v < 100000) v = v * 10 + (s_[j] - '0');
                ++j;
            }
            tok_.kind = Tok::column;
            tok_.num = static_cast<double>(v);
            i_ = j;
        } else if (ident_start(c)) {
            std::size_t j = i_;
            while (j < s_.size() && ident_char(static_cast<unsigned char>(s_[j])))
                ++j;
            tok_.kind = Tok::ident;
            tok_.text = lower_ascii(s_.substr(i_, j - i_));
            i_ = j;
        } else {
            // The two-character operators are tried first; otherwise "<=" would be read as "<"
            // followed by "=".
            static constexpr std::string_view two[] = {"<>", "<=", ">="};
            for (auto t : two) {
                if (s_.substr(i_, 2) == t) {
                    tok_.kind = Tok::punct;
                    tok_.text = std::string(t);
                    i_ += 2;
                    return;
                }
            }
            if (std::string_view("()[],+-*/^=<>").find(static_cast<char>(c)) !=
                std::string_view::npos) {
                tok_.kind = Tok::punct;
                tok_.text = std::string(1, static_cast<char>(c));
                ++i_;
                return;
            }
            fail(Status::syntax_error, i_);
        }
    }

    // Accepts "12", "1.5", ".5", "1." and an exponent. advance() has already made sure that a
    // digit, or a dot followed by a digit, stands at i_.
    void lex_number() {
        std::size_t j = i_;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j])))
            ++j;
        if (j < s_.size() && s_[j] == '.') {
            ++j;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j])))
                ++j;
        }
        // The exponent is taken only if a digit follows the "e" and its optional sign. In "2e+"
        // the number ends at "2", and the check at the end then rejects the "e".
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
            if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
                while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k])))
                    ++k;
                j = k;
            }
        }
        const std::string text(s_.substr(i_, j - i_));
        tok_.kind = Tok::number;
        tok_.num = std::strtod(text.c_str(), nullptr);
        i_ = j;
        // A letter directly after a number is an error, so "12abc" fails at offset 2 and does not
        // become a number followed by a name.
        if (j < s_.size() && ident_start(static_cast<unsigned char>(s_[j])))
            fail(Status::syntax_error, j);
    }

    // Gives -1 for a character that is no digit in this base: "9" is 9 in base 16 but -1 in base
    // 8.
    static int digit_value(char c, int base) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        return v >= 0 && v < base ? v : -1;
    }

    // Reads from the opening quote to the next quote of the same kind; the other kind needs no
    // escape inside. "~" starts an escape, and the stored text has the escapes already resolved.
    void lex_string(char quote) {
        std::string out;
        std::size_t j = i_ + 1;
        while (true) {
            if (j >= s_.size()) {
                // An unclosed string is reported at its opening quote, not at the end of the text.
                fail(Status::syntax_error, i_);
                return;
            }
            const char c = s_[j];
            if (c == quote) {
                ++j;
                break;
            }
            // A "~" that is the last character of the text has nothing to escape and is kept; the
            // next round then reports the missing quote.
            if (c != '~' || j + 1 >= s_.size()) {
                out += c;
                ++j;
                continue;
            }
            const char e = s_[j + 1];
            j += 2;
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'v':
                out += '\v';
                break;
            case 'f':
                out += '\f';
                break;
            case 'b':
                out += '\b';
                break;
            default: {
                // Character codes: "~065" is decimal with up to three digits, "~h41" hexadecimal
                // with up to four, "~o101" octal with up to three, and all of these give "A".
                // Without a digit after it, "~h" is just "h".
                int base = 0, width = 0;
                std::size_t k = j;
                if (e >= '0' && e <= '9') {
                    base = 10;
                    width = 3;
                    // In the decimal form e is itself the first digit, so reading steps back onto
                    // it. In the other two forms it is only the base letter and stays skipped.
                    k = j - 1;
                } else if ((e == 'h' || e == 'H') && j < s_.size() && digit_value(s_[j], 16) >= 0) {
                    base = 16;
                    width = 4;
                } else if ((e == 'o' || e == 'O') && j < s_.size() && digit_value(s_[j], 8) >= 0) {
                    base = 8;
                    width = 3;
                }
                if (base == 0) {
                    out += e; // ~" ~' ~~ and any other character stand for themselves
                    break;
                }
                long code = 0;
                int n = 0;
                // Stops at the width even if more digits follow: "~0651" is "A" and then "1".
                while (n < width && k < s_.size() && digit_value(s_[k], base) >= 0) {
                    code = code * base + digit_value(s_[k], base);
                    ++k;
                    ++n;
                }
                j = k;
                // A code of zero adds nothing, so an escape cannot put a NUL into the string.
                if (code != 0) utf8::append(out, static_cast<char32_t>(code));
                break;
            }
            }
        }
        tok_.kind = Tok::string;
        tok_.text = std::move(out);
        i_ = j;
    }

    bool is_punct(std::string_view p) const { return tok_.kind == Tok::punct && tok_.text == p; }
    bool is_word(std::string_view w) const { return tok_.kind == Tok::ident && tok_.text == w; }

    // Consumes the punctuation p or fails at the current token. The result can be false even when
    // p was there, because reading the token after it may fail.
    bool expect(std::string_view p) {
        if (!is_punct(p)) {
            fail(Status::syntax_error, tok_.pos);
            return false;
        }
        advance();
        return !failed_;
    }

    // ---- nodes ------------------------------------------------------------------------------

    NodePtr make(Op op, std::size_t pos) {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->pos = pos;
        return n;
    }

    // Sets the depth from the children, so it has to run after all kids and arms are attached.
    // Arms are visited as well as kids, because the conditions and results of a case live only
    // there.
    NodePtr finish(NodePtr n) {
        if (!n) return n;
        int d = 0;
        for (const auto& k : n->kids)
            d = std::max(d, k ? k->depth : 0);
        for (const auto& a : n->arms) {
            for (const auto& v : a.values)
                d = std::max(d, v ? v->depth : 0);
            if (a.result) d = std::max(d, a.result->depth);
        }
        n->depth = d + 1;
        if (n->depth > max_depth) return fail(Status::too_complex, n->pos);
        return n;
    }

    // Takes both operands and is null if either failed, which also ends the operator loop of the
    // caller.
    NodePtr binary(Op op, NodePtr l, NodePtr r, std::size_t pos) {
        if (!l || !r) return nullptr;
        NodePtr n = make(op, pos);
        n->kids.push_back(std::move(l));
        n->kids.push_back(std::move(r));
        return finish(std::move(n));
    }

    NodePtr unary(Op op, NodePtr k, std::size_t pos) {
        if (!k) return nullptr;
        NodePtr n = make(op, pos);
        n->kids.push_back(std::move(k));
        return finish(std::move(n));
    }

    // ---- grammar, loosest binding first -----------------------------------------------------

    NodePtr expression() {
        // Each parenthesis, argument or case part comes back through here, so this counter bounds
        // the recursion. It is not lowered on the failing path, which does no harm because a
        // failure ends the parse.
        if (++nesting_ > max_nesting) return fail(Status::too_complex, tok_.pos);
        NodePtr n = or_expr();
        --nesting_;
        return n;
    }

    // Loops over its operator and folds to the left, as do the other binary levels. The tighter
    // level is called for both operands, and this is what gives the precedence.
    NodePtr or_expr() {
        NodePtr l = and_expr();
        while (l && is_word("or")) {
            const std::size_t p = tok_.pos;
            advance();
            l = binary(Op::or_, std::move(l), and_expr(), p);
        }
        return l;
    }

    NodePtr and_expr() {
        NodePtr l = not_expr();
        while (l && is_word("and")) {
            const std::size_t p = tok_.pos;
            advance();
            l = binary(Op::and_, std::move(l), not_expr(), p);
        }
        return l;
    }

    // Binds looser than comparisons, so not a = b means not (a = b). It calls itself for "not not
    // a" without passing through expression(), and so has to count nesting on its own.
    NodePtr not_expr() {
        if (is_word("not")) {
            const std::size_t p = tok_.pos;
            if (++nesting_ > max_nesting) return fail(Status::too_complex, p);
            advance();
            NodePtr n = unary(Op::not_, not_expr(), p);
            --nesting_;
            return n;
        }
        return comparison();
    }

    // Sets op only when it returns true and consumes nothing; the caller advances past the
    // operator.
    bool comparison_op(Op& op) const {
        if (tok_.kind != Tok::punct) return false;
        const std::string& t = tok_.text;
        if (t == "=")
            op = Op::eq;
        else if (t == "<>")
            op = Op::ne;
        else if (t == "<")
            op = Op::lt;
        else if (t == ">")
            op = Op::gt;
        else if (t == "<=")
            op = Op::le;
        else if (t == ">=")
            op = Op::ge;
        else
            return false;
        return true;
    }

    // Comparisons chain to the left: a = b = c compares the result of a = b with c.
    NodePtr comparison() {
        NodePtr l = additive();
        Op op{};
        while (l && comparison_op(op)) {
            const std::size_t p = tok_.pos;
            advance();
            l = binary(op, std::move(l), additive(), p);
        }
        return l;
    }

    // Folding to the left matters for subtraction: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
    NodePtr additive() {
        NodePtr l = multiplicative();
        while (l && (is_punct("+") || is_punct("-"))) {
            const Op op = tok_.text == "+" ? Op::add : Op::sub;
            const std::size_t p = tok_.pos;
            advance();
            l = binary(op, std::move(l), multiplicative(), p);
        }
        return l;
    }

    NodePtr multiplicative() {
        NodePtr l = sign();
        while (l && (is_punct("*") || is_punct("/"))) {
            const Op op = tok_.text == "*" ? Op::mul : Op::div;
            const std::size_t p = tok_.pos;
            advance();
            // The right operand goes through sign(), so 2 * -3 needs no parentheses.
            l = binary(op, std::move(l), sign(), p);
        }
        return l;
    }

    // Unary minus binds looser than "^": -2^2 is -4.
    NodePtr sign() {
        if (is_punct("-") || is_punct("+")) {
            const Op op = tok_.text == "-" ? Op::neg : Op::plus;
            const std::size_t p = tok_.pos;
            if (++nesting_ > max_nesting) return fail(Status::too_complex, p);
            advance();
            NodePtr n = unary(op, sign(), p);
            --nesting_;
            return n;
        }
        return power();
    }

    // Also folds to the left: 2^3^2 is (2^3)^2 = 64, not 512.
    NodePtr power() {
        NodePtr l = primary();
        while (l && is_punct("^")) {
            const std::size_t p = tok_.pos;
            advance();
            l = binary(Op::pow, std::move(l), power_operand(), p);
        }
        return l;
    }

    // Lets an exponent carry its own sign, as in 2^-1. It ends in primary() and not in power(), so
    // a following "^" goes back to the loop there: 2^-2^2 is (2^-2)^2 = 0.0625.
    NodePtr power_operand() {
        if (is_punct("-") || is_punct("+")) {
            const Op op = tok_.text == "-" ? Op::neg : Op::plus;
            const std::size_t p = tok_.pos;
            if (++nesting_ > max_nesting) return fail(Status::too_complex, p);
            advance();
            NodePtr n = unary(op, power_operand(), p);
            --nesting_;
            return n;
        }
        return primary();
    }

    NodePtr primary() {
        if (failed_) return nullptr;
        const std::size_t p = tok_.pos;
        switch (tok_.kind) {
        case Tok::number: {
            NodePtr n = make(Op::literal, p);
            n->literal = Value(tok_.num);
            advance();
            return n;
        }
        case Tok::string: {
            NodePtr n = make(Op::literal, p);
            // Moves the text out of the token, so advance() has to come after it.
            n->literal = Value(std::move(tok_.text));
            advance();
            return n;
        }
        case Tok::column: {
            const int id = static_cast<int>(tok_.num);
            NodePtr n = make(Op::name, p);
            n->name = "#" + std::to_string(id);
            // With no name source the node keeps just its text, here "#3" for column 3, and is not
            // marked resolved. With one, an unknown column fails the whole compile.
            if (names_) {
                auto f = names_->column(id);
                if (!f) return fail(Status::unknown_name, p);
                n->field = *f;
                n->resolved = true;
            }
            advance();
            return relative(std::move(n));
        }
        case Tok::ident:
            return identifier();
        case Tok::punct:
            // Parentheses leave no node behind; they only shape the tree, so (x) gives the same
            // node as x.
            if (is_punct("(")) {
                advance();
                NodePtr n = expression();
                if (!n || !expect(")")) return nullptr;
                return n;
            }
            return fail(Status::syntax_error, p);
        case Tok::end:
            return fail(Status::syntax_error, p);
        }
        return fail(Status::syntax_error, p);
    }

    // Reads an optional row offset after a name: price[-1] gets the offset -1. Without a "[" the
    // node comes back unchanged.
    NodePtr relative(NodePtr n) {
        if (!n || !is_punct("[")) return n;
        advance();
        int sign = 1;
        if (is_punct("-") || is_punct("+")) {
            sign = tok_.text == "-" ? -1 : 1;
            advance();
        }
        // The size test stands before the casts, so a huge number never reaches the conversion to
        // an integer type. Fractions such as [1.5] fail the round trip and are refused.
        if (tok_.kind != Tok::number || tok_.num > 1e6 ||
            tok_.num != static_cast<double>(static_cast<long>(tok_.num)))
            return fail(Status::syntax_error, tok_.pos);
        n->offset = sign * static_cast<int>(tok_.num);
        advance();
        if (!expect("]")) return nullptr;
        return n;
    }

    // The token after the word decides: with "(" it is a call, otherwise a constant or a name. The
    // word is copied first because advance() overwrites the token.
    NodePtr identifier() {
        const std::size_t p = tok_.pos;
        std::string word = tok_.text;
        advance();
        if (failed_) return nullptr;
        if (!is_punct("(")) {
            // These words, and "null" below, are constants only when no "(" follows, and they are
            // tested before the name lookup, so a column of the same name is not reached by its
            // bare name.
            if (word == "true" || word == "false") {
                NodePtr n = make(Op::literal, p);
                n->literal = Value(word == "true");
                return n;
            }
            // The literal keeps its default value, which stands for null.
            if (word == "null") return make(Op::literal, p);
            NodePtr n = make(Op::name, p);
            // The length of the lowered word is used to cut the original spelling from the text,
            // so lowering must not change the number of bytes.
            if (names_) {
                // Names are looked up as written, without regard to case.
                auto f = names_->find(std::string_view(s_).substr(p, word.size()));
                if (!f) return fail(Status::unknown_name, p);
                n->field = *f;
                n->resolved = true;
            }
            n->name = std::move(word);
            return relative(std::move(n));
        }
        advance(); // (
        if (failed_) return nullptr;
        if (++nesting_ > max_nesting) return fail(Status::too_complex, p);
        // "case" has a grammar of its own and is in neither table. Both methods return nodes
        // without a depth; finish() below sets it.
        NodePtr n = word == "case" ? case_call(p) : call(word, p);
        --nesting_;
        return finish(std::move(n));
    }

    // Reads the arguments and an optional range clause first and only then decides what the word
    // means, since "max" with one argument is an aggregate and with two a function.
    NodePtr call(const std::string& word, std::size_t p) {
        std::vector<NodePtr> args;
        bool ranged = false;
        Scope scope = Scope::none;
        int level = 0;
        bool distinct = false;
        std::vector<NodePtr> distinct_args;
        if (!is_punct(")")) {
            while (true) {
                NodePtr a = expression();
                if (!a) return nullptr;
                args.push_back(std::move(a));
                // A range clause belongs to the whole call and has to come last, so no comma is
                // looked for after it.
                if (is_word("for") || is_word("distinct")) {
                    ranged = true;
                    if (!range_clause(scope, level, distinct, distinct_args)) return nullptr;
                    break;
                }
                if (!is_punct(",")) break;
                advance();
                if (failed_) return nullptr;
            }
        }
        if (!expect(")")) return nullptr;

        const AggInfo* agg = nullptr;
        for (const auto& a : aggregates)
            if (word == a.name) agg = &a;
        // max(a) is an aggregate and max(a, b) a function. sum(a, b) also falls through; it is not
        // in the function table and is reported as wrong arguments, not as an unknown function.
        if (agg && (ranged || args.size() == 1)) {
            if (args.size() != 1) return fail(Status::wrong_arguments, p);
            // As in the runtime, an aggregate cannot stand inside another one.
            for (const auto& a : args)
                if (contains_aggregate(*a)) return fail(Status::wrong_arguments, p);
            for (const auto& d : distinct_args)
                if (contains_aggregate(*d)) return fail(Status::wrong_arguments, p);
            NodePtr n = make(Op::aggregate, p);
            n->agg = agg->agg;
            n->scope = scope;
            n->level = level;
            n->distinct = distinct;
            // Numbers the aggregates of a program from 0 in the order their nodes are made, and
            // leaves the total in the program, where has_aggregate() reads it.
            n->id = prog_.aggregates++;
            // The first kid is the aggregated expression; any kids after it are the distinct
            // expressions.
            n->kids.push_back(std::move(args[0]));
            for (auto& d : distinct_args)
                n->kids.push_back(std::move(d));
            return n;
        }
        if (ranged) return fail(Status::syntax_error, p);
        const FunctionInfo* fn = function_named(word);
        if (!fn) return fail(agg ? Status::wrong_arguments : Status::unknown_function, p);
        const int count = static_cast<int>(args.size());
        if (count < fn->min_args || count > fn->max_args) return fail(Status::wrong_arguments, p);
        // The argument has to be a plain name or column, not a computed value: lookupdisplay(dept)
        // passes, lookupdisplay(dept + 1) does not.
        if (fn->fn == Fn::lookupdisplay && args[0]->op != Op::name)
            return fail(Status::wrong_arguments, p);
        NodePtr n = make(Op::call, p);
        n->fn = fn->fn;
        n->kids = std::move(args);
        return n;
    }

    // Searches the whole subtree, case arms included, so an aggregate hidden in sum(abs(max(x)))
    // is found too.
    static bool contains_aggregate(const Node& n) {
        if (n.op == Op::aggregate) return true;
        for (const auto& k : n.kids)
            if (k && contains_aggregate(*k)) return true;
        for (const auto& a : n.arms) {
            for (const auto& v : a.values)
                if (v && contains_aggregate(*v)) return true;
            if (a.result && contains_aggregate(*a.result)) return true;
        }
        return false;
    }

    // Reads "for" with its scope, then "distinct" with its expressions; either may be absent but
    // the order is fixed. It stops on the closing parenthesis and leaves that for call().
    bool range_clause(Scope& scope, int& level, bool& distinct, std::vector<NodePtr>& dargs) {
        if (is_word("for")) {
            advance();
            if (is_word("all")) {
                scope = Scope::all;
            } else if (is_word("page")) {
                scope = Scope::page;
            } else if (is_word("crosstab")) {
                scope = Scope::crosstab;
            } else if (is_word("graph")) {
                scope = Scope::graph;
            } else if (is_word("group")) {
                scope = Scope::group;
                advance();
                // Group levels are whole numbers from 1 to 1000. The range is tested before the
                // cast to int, so the cast cannot overflow.
                if (tok_.kind != Tok::number || tok_.num < 1 || tok_.num > 1000 ||
                    tok_.num != static_cast<double>(static_cast<int>(tok_.num))) {
                    fail(Status::syntax_error, tok_.pos);
                    return false;
                }
                level = static_cast<int>(tok_.num);
            } else {
                fail(Status::syntax_error, tok_.pos);
                return false;
            }
            advance();
        }
        if (is_word("distinct")) {
            distinct = true;
            advance();
            // The list may be empty: "distinct" directly before ")" sets the flag and adds no
            // expressions.
            while (!failed_ && !is_punct(")")) {
                NodePtr d = expression();
                if (!d) return false;
                dargs.push_back(std::move(d));
                if (!is_punct(",")) break;
                advance();
            }
        }
        return !failed_;
    }

    // Reads case(subject when ... then ... else ...), with the opening parenthesis already
    // consumed. The subject is the first kid, and a second kid exists only if there is an else
    // part.
    NodePtr case_call(std::size_t p) {
        NodePtr n = make(Op::case_, p);
        NodePtr subject = expression();
        if (!subject) return nullptr;
        n->kids.push_back(std::move(subject));
        while (is_word("when")) {
            advance();
            std::vector<CaseArm> conds;
            // One arm may list several conditions; each becomes its own arm sharing the result.
            while (true) {
                CaseArm c;
                // A condition takes one of three forms: "is > 5" compares with an operator, "5 to
                // 9" is a range with two values, and a lone value keeps the arm's default kind.
                if (is_word("is")) {
                    advance();
                    Op op{};
                    if (!comparison_op(op)) {
                        fail(Status::syntax_error, tok_.pos);
                        return nullptr;
                    }
                    advance();
                    c.kind = CaseArm::Kind::is;
                    c.cmp = op;
                    NodePtr v = additive();
                    if (!v) return nullptr;
                    c.values.push_back(std::move(v));
                } else {
                    // Reading at the additive level stops in front of "to", "," and "then". A
                    // comparison or a logical operator used as a value needs parentheses.
                    NodePtr v = additive();
                    if (!v) return nullptr;
                    c.values.push_back(std::move(v));
                    if (is_word("to")) {
                        advance();
                        NodePtr hi = additive();
                        if (!hi) return nullptr;
                        c.kind = CaseArm::Kind::range;
                        c.values.push_back(std::move(hi));
                    }
                }
                conds.push_back(std::move(c));
                if (!is_punct(",")) break;
                advance();
            }
            if (!is_word("then")) return fail(Status::syntax_error, tok_.pos);
            advance();
            NodePtr result = expression();
            if (!result) return nullptr;
            // The result is kept on the last condition of the arm; earlier ones point past.
            for (std::size_t k = 0; k + 1 < conds.size(); ++k)
                n->arms.push_back(std::move(conds[k]));
            // For "when 1, 5 to 9 then 'x'" two arms result: the one for 1 has no result of its
            // own, and the one for 5 to 9 holds 'x'. A reader of the arms has to go on from a
            // match to the next arm with a result.
            conds.back().result = std::move(result);
            n->arms.push_back(std::move(conds.back()));
        }
        // At least one "when" is required; a subject with only an else part is an error.
        if (n->arms.empty()) return fail(Status::syntax_error, tok_.pos);
        if (is_word("else")) {
            advance();
            NodePtr e = expression();
            if (!e) return nullptr;
            n->kids.push_back(std::move(e));
        }
        if (!expect(")")) return nullptr;
        return n;
    }
};

} // namespace
} // namespace detail

// The texts are string literals, so the pointer never has to be freed. A value outside the
// enumeration gives "?".
const char* status_name(Status s) {
    switch (s) {
    case Status::ok:
        return "ok";
    case Status::syntax_error:
        return "syntax error";
    case Status::unknown_name:
        return "unknown name";
    case Status::unknown_function:
        return "unknown function";
    case Status::wrong_arguments:
        return "wrong arguments";
    case Status::type_mismatch:
        return "type mismatch";
    case Status::division_by_zero:
        return "division by zero";
    case Status::domain_error:
        return "domain error";
    case Status::too_complex:
        return "too complex";
    case Status::too_large:
        return "too large";
    case Status::empty:
        return "empty";
    }
    return "?";
}

// Defined here, where detail::Program is a complete type, because destroying or assigning the
// owning pointer p_ may delete a program.
Expression::Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// Also false for a default-constructed or moved-from object, which holds no program; status()
// calls that state empty.
bool Expression::valid() const {
    return p_ && p_->status == Status::ok && p_->root;
}
Status Expression::status() const {
    return p_ ? p_->status : Status::empty;
}
std::size_t Expression::error_offset() const {
    return p_ ? p_->error_offset : 0;
}
// The shared empty string gives the reference something lasting to bind to when there is no
// program.
const std::string& Expression::text() const {
    static const std::string none;
    return p_ ? p_->text : none;
}
// The count rises during parsing, so this can be true for a text that failed after its first
// aggregate; check valid() separately.
bool Expression::has_aggregate() const {
    return p_ && p_->aggregates > 0;
}

// Never returns an object without a program: on failure it carries the status, the error offset
// and the text. names may be null, which leaves the names unresolved, and it is used only during
// this call.
Expression compile(std::string_view text, const Names* names) {
    Expression e;
    e.p_ = std::make_unique<detail::Program>();
    e.p_->text = std::string(text);
    if (text.size() > detail::max_text) {
        // The text is kept even when it is too long, but it is not parsed and the root stays null.
        e.p_->status = Status::too_large;
        return e;
    }
    // The parser reads the program's own copy of the text, so its offsets apply to what text()
    // returns.
    detail::Parser parser(e.p_->text, names, *e.p_);
    e.p_->root = parser.parse();
    // Makes sure that a missing root never goes with the status ok.
    if (!e.p_->root && e.p_->status == Status::ok) e.p_->status = Status::syntax_error;
    return e;
}

} // namespace fenqar::host::expr
