// The definition parser and writer: what real exports contain, and faults with positions.
#include "host/datawindow/syntax.h"

#include <gtest/gtest.h>

namespace fenqar::host {
namespace {

// Parses text that is expected to be valid. A failure is recorded with the parser's message, and
// an empty definition is returned so that the caller has something to go on with.
Definition parse_ok(std::string_view text) {
    SyntaxError err;
    auto def = parse_definition(text, err);
    EXPECT_TRUE(def.has_value()) << err.text();
    return def ? *def : Definition{};
}

TEST(DatawindowSyntax, ReadsHeaderReleaseAndDeclarations) {
    // The "HA" before the first "$" is not part of the header line that is kept, as the first
    // comparison below shows.
    auto def = parse_ok("HA$PBExportHeader$d_x.srd\r\n$PBExportComments$Some words\r\n"
                        "release 9;\r\ndatawindow (units=1 print.margin.left=110 )\n"
                        "   header(height=72 )\n");
    ASSERT_EQ(def.header.size(), 2u);
    EXPECT_EQ(def.header[0], "$PBExportHeader$d_x.srd");
    EXPECT_EQ(def.header[1], "$PBExportComments$Some words");
    EXPECT_EQ(def.release, "9");
    ASSERT_EQ(def.declarations.size(), 2u);
    // Attribute names are found without regard to case, and a dotted name is looked up as a whole.
    EXPECT_EQ(def.declarations[0].find("Print.Margin.LEFT")->text, "110");
    // Lines and columns count from 1, and CR LF is a single line break. The header band stands on
    // the fifth line after three blanks, hence column 4.
    EXPECT_EQ(def.declarations[1].pos.line, 5);
    EXPECT_EQ(def.declarations[1].pos.column, 4);
}

TEST(DatawindowSyntax, DecodesEscapesInQuotedValues) {
    // A tilde starts an escape. Character codes can be given as three decimal digits, as "o" with
    // octal digits or as "h" with hexadecimal ones: ~065, ~o101 and ~h41 are all 65, the letter A.
    // Before a character with no special meaning, as in ~q, the tilde is simply dropped.
    struct Case {
        const char* written;
        const char* text;
    } cases[] = {
        {R"("a~tb")", "a\tb"},
        {R"("~r~n")", "\r\n"},
        {R"("say ~"hi~"")", "say \"hi\""},
        {R"('it~'s')", "it's"},
        {R"("a~~b")", "a~b"},
        {R"("~065~066")", "AB"},
        {R"("~o101")", "A"},
        {R"("~h41")", "A"},
        {R"("~233")", "\xC3\xA9"}, // a character code beyond ASCII is that character
        {R"("~q")", "q"},
        {R"('has "double"')", "has \"double\""},
    };
    for (const auto& c : cases) {
        auto def = parse_ok(std::string("text(text=") + c.written + " )");
        ASSERT_EQ(def.declarations.size(), 1u) << c.written;
        EXPECT_EQ(def.declarations[0].find("text")->text, c.text) << c.written;
    }
}

// A parenthesis directly after a word belongs to the value, so char(20) is one piece of text with
// its inner blanks kept. A value that begins with a parenthesis is a list.
TEST(DatawindowSyntax, ReadsNestedListsAndTypesWithParentheses) {
    auto def = parse_ok("table(column=(type=char(20) name=a ) column=(type=decimal( 2 ) name=b )"
                        " arguments=((\"dept\", number),(\"d\", date)) )\n"
                        "group(level=1 by=(\"dept_id\" \"x\" ) )\n"
                        "report(nest_arguments=((\"a\"),(\"b\")) )");
    const auto& table = def.declarations[0];
    // Repeated names are kept as separate items, in order: two columns and the arguments.
    ASSERT_EQ(table.items.size(), 3u);
    EXPECT_EQ(table.items[0].value.items[0].value.text, "char(20)");
    EXPECT_EQ(table.items[1].value.items[0].value.text, "decimal( 2 )");
    const SyntaxValue* args = table.find("arguments");
    ASSERT_TRUE(args && args->is_list());
    ASSERT_EQ(args->items.size(), 2u);
    EXPECT_EQ(args->items[1].value.items[1].value.text, "date");
    EXPECT_EQ(def.declarations[1].find("by")->items.size(), 2u);
    EXPECT_EQ(write_value(*def.declarations[2].find("nest_arguments")), R"((("a"),("b")))");
    // Keyed lists answer dotted paths too.
    auto nested = parse_ok("text(font=(face=\"Arial\" height=-10) )");
    EXPECT_EQ(nested.declarations[0].find("font.face")->text, "Arial");
}

TEST(DatawindowSyntax, ToleratesTheVariationsOfRealExports) {
    // no blank between tokens, CR LF and LF mixed, tabs as indentation, a null followed by a
    // blank in data, stray semicolons, empty declarations
    auto def = parse_ok("release 9;\r\n\tdatawindow(processing=0)\n"
                        "text(text=\"Code\"border=\"0\"x=\"2\" )\r\n"
                        "data( null \"a\",1, )\n;\nimport.xml()\n");
    // The lone semicolon is no declaration, but the empty import.xml() is one.
    ASSERT_EQ(def.declarations.size(), 4u);
    EXPECT_EQ(def.declarations[1].find("border")->text, "0");
    EXPECT_EQ(def.declarations[1].find("x")->text, "2");
    // The items are null, "a" and 1; the trailing comma adds none.
    EXPECT_EQ(def.declarations[2].items.size(), 3u);
    EXPECT_EQ(def.declarations[3].keyword, "import.xml");
}

TEST(DatawindowSyntax, ReadsCommentLinesAndNumbersRunIntoTheNextName) {
    auto def = parse_ok("$PBExportHeader$d_x.srd\r\n//objectcomments made by hand\r\n"
                        "release 10.5;\r\ndatawindow(processing=0 )\r\n"
                        "  // between declarations\r\n"
                        "text(text=\"a//b\" x=\"2\" )\r\n"
                        "export.pdf(method=0distill.customPostScript=\"0\" xslfop.print=\"0\" "
                        "scale=1.5name=x n=-2.25e )\r\n");
    // Comment lines are gathered into the header wherever they stand outside a value, even between
    // declarations, so they survive being written back.
    ASSERT_EQ(def.header.size(), 3u);
    EXPECT_EQ(def.header[1], "//objectcomments made by hand");
    EXPECT_EQ(def.header[2], "// between declarations");
    EXPECT_EQ(def.release, "10.5");
    ASSERT_EQ(def.declarations.size(), 3u);
    EXPECT_EQ(def.declarations[1].find("text")->text, "a//b"); // inside text it is text
    // A number ends where the next attribute name begins, so 0distill.customPostScript= is the
    // value 0 followed by a new attribute. The value -2.25e has no name and "=" running on from it
    // and stays whole.
    const Declaration& pdf = def.declarations[2];
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"method", "0"},       {"distill.customPostScript", "0"},
        {"xslfop.print", "0"}, {"scale", "1.5"},
        {"name", "x"},         {"n", "-2.25e"},
    };
    for (const Case& c : cases) {
        // The key must exist before the next line follows the pointer.
        ASSERT_NE(pdf.find(c.key), nullptr) << c.key;
        EXPECT_EQ(pdf.find(c.key)->text, c.value) << c.key;
    }
    // What opens the text before the definition stays header, however it is mixed: the
    // written form then reads back the same.
    struct Mixed {
        const char* text;
        size_t header;
        const char* first;
    } mixed[] = {
        {"//c\r\n$PBExportHeader$x.srd\r\ndatawindow(a=1 )", 2, "datawindow"},
        {";\n$PBx(a=1 )\ntext(a=2 )", 1, "text"},
        {"text(a=1 ) //text(a=2 )\ncolumn(a=3 )", 1, "text"},
    };
    for (const Mixed& m : mixed) {
        auto d = parse_ok(m.text);
        EXPECT_EQ(d.header.size(), m.header) << m.text;
        ASSERT_FALSE(d.declarations.empty()) << m.text;
        EXPECT_EQ(d.declarations[0].keyword, m.first) << m.text;
        // Writing, reading and writing again must give the same text, which shows that the moved
        // header lines are not misread the second time.
        std::string once = write_definition(d);
        EXPECT_EQ(write_definition(parse_ok(once)), once) << m.text;
    }
    // Written back, the number and the name stand apart.
    EXPECT_NE(write_declaration(pdf).find("method=0 distill.customPostScript=\"0\""),
              std::string::npos)
        << write_declaration(pdf);
}

// The written form is normalised rather than a copy of the input, so stability is tested on the
// second writing.
TEST(DatawindowSyntax, WritesTheCanonicalFormThatReadsBackTheSame) {
    const char* text = "release 9;\n"
                       "datawindow(units=0 color=16777215 )\n"
                       "group(by=(\"a\" ) newpage=yes level=1 header.height=76 )\n"
                       "text(text=\"say ~\"hi~\"~ttab\" name=\"t_1\" x='5' font.face=Arial )\n"
                       "table(column=(type=char(20) name=a ) arguments=((\"d\", number)) )\n"
                       "unknown.section(some=thing other=\"x y\" (1,2) )\n";
    auto def = parse_ok(text);
    std::string once = write_definition(def);
    // In a group the level is written first, although the input has it third.
    EXPECT_NE(once.find("group(level=1 "), std::string::npos) << once;
    // The name loses its quotation marks, while the text attribute keeps them and has its special
    // characters escaped again.
    EXPECT_NE(once.find("name=t_1 "), std::string::npos) << once;
    EXPECT_NE(once.find("text=\"say ~\"hi~\"~ttab\""), std::string::npos) << once;
    // A section the parser has no knowledge of passes through with its items unchanged, including
    // a bare list without a name.
    EXPECT_NE(once.find("unknown.section(some=thing other=\"x y\" (1,2) )"), std::string::npos);
    EXPECT_EQ(write_definition(parse_ok(once)), once);
}

TEST(DatawindowSyntax, MalformedInputGivesThePositionOfTheFault) {
    // An unclosed parenthesis or text is reported where it opens, not where the input ends:
    // "datawindow" has ten letters, so its parenthesis is at column 11. A missing value is
    // reported where it should have stood. Columns count characters, not bytes: in the last row
    // the three-byte character counts once, which gives 14 instead of 16.
    struct Case {
        const char* text;
        int line, column;
        const char* message;
    } cases[] = {
        {"datawindow(units=0", 1, 11, "'(' is never closed"},
        {"datawindow(units=0\n header(height=1 )", 1, 11, "'(' is never closed"},
        {"release 9;\ntext(text=\"abc )\n", 2, 11, "text is never closed"},
        {"text(x= )", 1, 9, "expected a value after 'x='"},
        {"text x=1 )", 1, 1, "expected '(' after 'text'"},
        {"datawindow()\n  )", 2, 3, "expected a declaration"},
        {"text(=5)", 1, 6, "unexpected '='"},
        {"column(type=char(20 name=a)", 1, 17, "'(' is never closed"},
        {"text(a=\"\xE5\x9F\x8E\" b=)", 1, 14, "expected a value after 'b='"},
    };
    for (const auto& c : cases) {
        // A new error object for each case keeps an earlier position from passing for the current
        // one.
        SyntaxError err;
        EXPECT_FALSE(parse_definition(c.text, err).has_value()) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_EQ(err.column, c.column) << c.text;
        EXPECT_EQ(err.message, c.message) << c.text;
    }
}

TEST(DatawindowSyntax, DeepNestingIsAnErrorNotACrash) {
    // The parentheses are never closed either, so the message checked below also shows that the
    // depth limit is reached before the end of the input.
    std::string text = "text(a=" + std::string(100000, '(');
    SyntaxError err;
    EXPECT_FALSE(parse_definition(text, err).has_value());
    EXPECT_EQ(err.message, "nesting too deep");
}

} // namespace
} // namespace fenqar::host
