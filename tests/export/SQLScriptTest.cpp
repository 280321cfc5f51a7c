// Pieces of the SQL description scripts: banner, date, statements, blocks.
#include "export/SQLScript.h"
#include "export/TextFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace varnel::test;

namespace {

// Pads a banner line with n blanks, so each expected line is built as its text plus the blanks
// that bring it to 75 characters.
std::string blanks(int n) { return std::string(n, ' '); }

// The first and last banner line: a rule of 75 characters, the same width every other banner line
// is padded to.
const std::string kRule = "/* --------------------------------------------------------------------- */";

// Banner -------------------------------------------------------------------

TEST(ScriptBanner, OlderStructureKeepsTheUpdateNote)
{
    const std::string path = "/data/db/sample1.fdb";
    ASSERT_EQ(path.size(), 20u);
    std::vector<std::string> expected = {
        kRule,
        "/* Description script for database                                       */",
        "/* " + path + blanks(49) + " */",
        "/* Created by Varnel at 2004/03/07" + blanks(38) + " */",
        "/*                                                                       */",
        "/* NOTE:                                                                 */",
        "/* This script needs an implicit string-to-BLOB-conversion to work       */",
        "/* (as implemented in FireBird 1.0 or higher)                            */",
        kRule,
    };
    // The date goes in as text already formatted, so this check does not depend on the clock.
    EXPECT_EQ(ScriptBannerLines(path, "2004/03/07", 11), expected);
}

TEST(ScriptBanner, CommentOnStructureNamesCommentOnSupport)
{
    auto lines = ScriptBannerLines("/data/db/sample1.fdb", "2004/03/07", 12);
    ASSERT_EQ(lines.size(), 9u);
    // Structure 12 changes only the two note lines. The first is 3 + 44 characters of text + 25
    // blanks + 3 = 75.
    EXPECT_EQ(lines[6], "/* This script needs COMMENT ON support to work" + blanks(25) + " */");
    EXPECT_EQ(lines[7], "/* (as implemented in Firebird 2.0 or higher)" + blanks(27) + " */");
    EXPECT_EQ(lines[2], "/* /data/db/sample1.fdb" + blanks(49) + " */");
    EXPECT_EQ(lines[0], kRule);
    EXPECT_EQ(lines[8], kRule);
    // Structure 13 gives the same note as 12. The one-character path shows that the note line does
    // not depend on the path.
    EXPECT_EQ(ScriptBannerLines("x", "2004/03/07", 13)[6], lines[6]);
}

TEST(ScriptBanner, EveryLineIs75Wide)
{
    // The paths include an empty one and one of 69 characters, which fills the path slot with no
    // blanks left: 3 + 69 + 3 = 75.
    for (int ods : {10, 11, 12, 13})
        for (const std::string& path : {std::string(), std::string("C:\\DB\\X.GDB"), std::string(69, 'p')})
            for (const auto& line : ScriptBannerLines(path, "2024/12/31", ods))
                EXPECT_EQ(line.size(), 75u) << "ods " << ods << ": " << line;
}

TEST(ScriptBanner, LongPathIsWrittenWhole)
{
    // A path longer than 69 characters is neither cut nor wrapped. It gets no padding, and the
    // line runs past 75.
    std::string path = "/very/long/path/" + std::string(70, 'd') + "/catalogue.fdb";
    auto lines = ScriptBannerLines(path, "2004/03/07", 12);
    EXPECT_EQ(lines[2], "/* " + path + " */");
    // Seventy characters is one over the slot, the shortest path that overflows. It is written
    // whole in the UPDATE form too.
    std::string seventy(70, 'q');
    EXPECT_EQ(ScriptBannerLines(seventy, "2004/03/07", 11)[2], "/* " + seventy + " */");
}

// Date ---------------------------------------------------------------------

TEST(ScriptDate, Format)
{
    // The year is padded with blanks to four places and the month and day with zeros to two, so
    // 999 gives " 999".
    EXPECT_EQ(FormatScriptDate(2004, 3, 7), "2004/03/07");
    EXPECT_EQ(FormatScriptDate(2024, 12, 31), "2024/12/31");
    EXPECT_EQ(FormatScriptDate(999, 1, 2), " 999/01/02");
}

// Sets TZ for the life of the object (UTC+14, without tzdata).
class ScopedTZ {
public:
    // Saves any TZ already set so that the destructor can put it back. The call to tzset makes the
    // C library read TZ again at once instead of keeping the zone it had loaded.
    explicit ScopedTZ(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Puts TZ back as it was found, or removes it, then calls tzset again so that later tests see
    // the process's own zone.
    ~ScopedTZ()
    {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells the destructor whether to restore old_ or to unset TZ.
    bool had_ = false;
    std::string old_;
};

// The start of that UTC day, 1078617600, is 43200 seconds (12 hours) earlier; the epoch cases
// below use it.
constexpr std::time_t k20040307Noon = 1078660800; // 2004-03-07 12:00 UTC

struct DateCase {
    const char* name;
    // Stands for SOURCE_DATE_EPOCH: null as if it were unset, otherwise the text as it would be
    // found in the environment.
    const char* epoch;
    std::string expected;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class ScriptDateSource : public ::testing::TestWithParam<DateCase> {};

TEST_P(ScriptDateSource, UtcDateOfTheEpochElseLocalDate)
{
    // At UTC+14, 12:00 UTC on the 7th is 02:00 on the 8th locally. So "2004/03/08" shows that the
    // local clock was used, and "2004/03/07" shows that the epoch was.
    ScopedTZ tz("XYZ-14"); // local noon UTC is already the next day
    EXPECT_EQ(ScriptDate(GetParam().epoch, k20040307Noon), GetParam().expected);
}

// Only a whole, non-negative decimal number that fits is taken as the epoch. An empty, negative,
// partly numeric, non-numeric or overflowing value falls back to the local date of the given time.
// 1078703999 is 1078617600 + 86399, the last second of the 7th in UTC and already the 8th locally,
// and it still gives the 7th.
INSTANTIATE_TEST_SUITE_P(
    Epochs, ScriptDateSource,
    ::testing::Values(
        DateCase{"unsetUsesLocalDate", nullptr, "2004/03/08"},
        DateCase{"epochStartOfDay", "1078617600", "2004/03/07"},
        DateCase{"epochLateUtcStaysUtc", "1078703999", "2004/03/07"},
        DateCase{"epochZero", "0", "1970/01/01"},
        DateCase{"emptyIgnored", "", "2004/03/08"},
        DateCase{"negativeIgnored", "-5", "2004/03/08"},
        DateCase{"trailingTextIgnored", "1078617600x", "2004/03/08"},
        DateCase{"wordIgnored", "yesterday", "2004/03/08"},
        DateCase{"overflowIgnored", "999999999999999999999999", "2004/03/08"}),
    [](const auto& info) { return std::string(info.param.name); });

// The variable is put back as it was found before the check, so the environment is restored
// whatever the result. ScriptDate() without arguments is expected to read the variable itself.
TEST(ScriptDate, ReadsSourceDateEpochFromTheEnvironment)
{
    const char* old = std::getenv("SOURCE_DATE_EPOCH");
    std::string saved = old ? old : "";
    ::setenv("SOURCE_DATE_EPOCH", "1078617600", 1);
    std::string date = ScriptDate();
    if (old)
        ::setenv("SOURCE_DATE_EPOCH", saved.c_str(), 1);
    else
        ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(date, "2004/03/07");
}

// Statements ---------------------------------------------------------------

TEST(SQLQuoting, StringsAndIdentifiers)
{
    // Apostrophes are doubled and double quotes are left alone; the empty string still gets its
    // two quotes.
    EXPECT_EQ(QuoteSQLString(""), "''");
    EXPECT_EQ(QuoteSQLString("It's new"), "'It''s new'");
    EXPECT_EQ(QuoteSQLString("''"), "''''''");
    EXPECT_EQ(QuoteSQLString("a \"b\""), "'a \"b\"'");
    // Dialect 3 wraps the name in double quotes, doubles any inside it and leaves apostrophes
    // alone. Dialect 1 writes the name bare.
    EXPECT_EQ(QuoteSQLIdentifier("ORDERS", 3), "\"ORDERS\"");
    EXPECT_EQ(QuoteSQLIdentifier("My \"Table\"", 3), "\"My \"\"Table\"\"\"");
    EXPECT_EQ(QuoteSQLIdentifier("it's", 3), "\"it's\"");
    EXPECT_EQ(QuoteSQLIdentifier("ORDERS", 1), "ORDERS");
}

// One statement case: form and kind choose the statement, owner and member name its target, and
// description is the text.
struct StatementCase {
    const char* name;
    TScriptForm form;
    TDescribedObject kind;
    std::string owner;  // object name, or the member's owner
    std::string member; // empty: object statement
    std::string description;
    std::string expected;
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class DescriptionStatement : public ::testing::TestWithParam<StatementCase> {};

TEST_P(DescriptionStatement, ExactText)
{
    const auto& c = GetParam();
    // An empty member selects the statement for the object itself; any other member gets the
    // column or parameter statement.
    std::string text = c.member.empty()
                           ? ObjectDescriptionStatement(c.form, c.kind, c.owner, c.description)
                           : MemberDescriptionStatement(c.form, c.kind, c.owner, c.member, c.description);
    EXPECT_EQ(text, c.expected);
}

// The fields go CommentOn then SQLDialect, as ScriptForm.For below reads them back. That gives two
// COMMENT ON forms that differ in dialect, and the UPDATE form of older structures.
const TScriptForm kComment3{true, 3};
const TScriptForm kComment1{true, 1};
const TScriptForm kUpdate{false, 3};
using K = TDescribedObject;

// COMMENT ON gives the text a _UTF8 introducer and quotes names as identifiers. It writes COLUMN
// for tables and views alike, and PROCEDURE PARAMETER for parameters. The UPDATE form writes to
// the system tables instead: a view goes to RDB$RELATIONS like a table, and names go as
// _UNICODE_FSS string literals, so their apostrophes are doubled and their double quotes are not.
// A text holding CR LF goes as hex, while a lone LF or CR stays in the literal.
INSTANTIATE_TEST_SUITE_P(
    Statements, DescriptionStatement,
    ::testing::Values(
        StatementCase{"commentTable", kComment3, K::Table, "ORDERS", "", "All orders",
                      "COMMENT ON TABLE \"ORDERS\" IS _UTF8 'All orders';"},
        StatementCase{"commentTableColumn", kComment3, K::Table, "ORDERS", "ID", "Key",
                      "COMMENT ON COLUMN \"ORDERS\".\"ID\" IS _UTF8 'Key';"},
        StatementCase{"commentView", kComment3, K::View, "V_ORDERS", "", "Open orders",
                      "COMMENT ON VIEW \"V_ORDERS\" IS _UTF8 'Open orders';"},
        StatementCase{"commentViewColumn", kComment3, K::View, "V_ORDERS", "TOTAL", "Sum",
                      "COMMENT ON COLUMN \"V_ORDERS\".\"TOTAL\" IS _UTF8 'Sum';"},
        StatementCase{"commentProcedure", kComment3, K::Procedure, "P_ORDERS", "", "Lists orders",
                      "COMMENT ON PROCEDURE \"P_ORDERS\" IS _UTF8 'Lists orders';"},
        StatementCase{"commentParameter", kComment3, K::Procedure, "P_ORDERS", "A", "Input",
                      "COMMENT ON PROCEDURE PARAMETER \"P_ORDERS\".\"A\" IS _UTF8 'Input';"},
        StatementCase{"commentApostrophesDoubled", kComment3, K::Table, "T", "", "It's new",
                      "COMMENT ON TABLE \"T\" IS _UTF8 'It''s new';"},
        StatementCase{"commentQuotedNames", kComment3, K::Table, "Mixed \"Case\"", "it's \"f\"", "d",
                      "COMMENT ON COLUMN \"Mixed \"\"Case\"\"\".\"it's \"\"f\"\"\" IS _UTF8 'd';"},
        // isql would drop the CR of a CR LF: such a text goes as hex.
        StatementCase{"commentCrLfAsHex", kComment3, K::Table, "T", "", "one\r\ntwo",
                      "COMMENT ON TABLE \"T\" IS _UTF8 x'6F6E650D0A74776F';"},
        StatementCase{"commentLoneLfAndCrPlain", kComment3, K::Table, "T", "", "a\nb\rc\r",
                      "COMMENT ON TABLE \"T\" IS _UTF8 'a\nb\rc\r';"},
        StatementCase{"commentUtf8BytesKept", kComment3, K::Table, "Книги", "", "Grüße “quoted” € — 書",
                      "COMMENT ON TABLE \"Книги\" IS _UTF8 'Grüße “quoted” € — 書';"},
        StatementCase{"commentEmptyText", kComment3, K::View, "V", "", "",
                      "COMMENT ON VIEW \"V\" IS _UTF8 '';"},
        StatementCase{"dialect1BareNames", kComment1, K::Table, "ORDERS", "", "x",
                      "COMMENT ON TABLE ORDERS IS _UTF8 'x';"},
        StatementCase{"dialect1BareColumn", kComment1, K::View, "V_ORDERS", "ID", "It's",
                      "COMMENT ON COLUMN V_ORDERS.ID IS _UTF8 'It''s';"},
        StatementCase{"dialect1BareParameter", kComment1, K::Procedure, "P", "A", "x",
                      "COMMENT ON PROCEDURE PARAMETER P.A IS _UTF8 'x';"},
        StatementCase{"updateTable", kUpdate, K::Table, "ORDERS", "", "All orders",
                      "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION=_UNICODE_FSS 'All orders' WHERE RDB$RELATION_NAME=_UNICODE_FSS 'ORDERS';"},
        StatementCase{"updateViewAsTable", kUpdate, K::View, "V_ORDERS", "", "Open",
                      "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION=_UNICODE_FSS 'Open' WHERE RDB$RELATION_NAME=_UNICODE_FSS 'V_ORDERS';"},
        StatementCase{"updateField", kUpdate, K::Table, "ORDERS", "ID", "Key",
                      "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION=_UNICODE_FSS 'Key' WHERE RDB$FIELD_NAME=_UNICODE_FSS 'ID' AND "
                      "RDB$RELATION_NAME=_UNICODE_FSS 'ORDERS';"},
        StatementCase{"updateViewField", kUpdate, K::View, "V_ORDERS", "TOTAL", "Sum",
                      "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION=_UNICODE_FSS 'Sum' WHERE RDB$FIELD_NAME=_UNICODE_FSS 'TOTAL' AND "
                      "RDB$RELATION_NAME=_UNICODE_FSS 'V_ORDERS';"},
        StatementCase{"updateProcedure", kUpdate, K::Procedure, "P_ORDERS", "", "Lists",
                      "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION=_UNICODE_FSS 'Lists' WHERE RDB$PROCEDURE_NAME=_UNICODE_FSS 'P_ORDERS';"},
        StatementCase{"updateParameter", kUpdate, K::Procedure, "P_ORDERS", "A", "In",
                      "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION=_UNICODE_FSS 'In' WHERE RDB$PARAMETER_NAME=_UNICODE_FSS 'A' "
                      "AND RDB$PROCEDURE_NAME=_UNICODE_FSS 'P_ORDERS';"},
        StatementCase{"updateApostrophesDoubledNotDeleted", kUpdate, K::Table, "T", "", "It's new",
                      "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION=_UNICODE_FSS 'It''s new' WHERE RDB$RELATION_NAME=_UNICODE_FSS 'T';"},
        StatementCase{"updateApostropheInNames", kUpdate, K::Table, "O'T", "F'1", "x",
                      "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION=_UNICODE_FSS 'x' WHERE RDB$FIELD_NAME=_UNICODE_FSS 'F''1' AND "
                      "RDB$RELATION_NAME=_UNICODE_FSS 'O''T';"},
        StatementCase{"updateDoubleQuotesUntouched", kUpdate, K::Procedure, "P\"Q", "", "say \"hi\"",
                      "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION=_UNICODE_FSS 'say \"hi\"' WHERE RDB$PROCEDURE_NAME=_UNICODE_FSS 'P\"Q';"}),
    [](const auto& info) { return std::string(info.param.name); });

// Structure 11 gives UPDATE, and 12 or higher gives COMMENT ON. The dialect is kept as given
// whatever the structure.
TEST(ScriptForm, ChosenByStructureAndDialect)
{
    EXPECT_FALSE(TScriptForm::For(11, 3).CommentOn);
    EXPECT_TRUE(TScriptForm::For(12, 3).CommentOn);
    EXPECT_TRUE(TScriptForm::For(13, 1).CommentOn);
    EXPECT_EQ(TScriptForm::For(13, 1).SQLDialect, 1);
}

// Blocks -------------------------------------------------------------------

TEST(DescriptionBlock, OnlyDescribedMembersAndTheCommit)
{
    // A member whose description is nullopt gets no statement, so only TOTAL's appears. Statements
    // end in LF, and the block ends with COMMIT and an empty line.
    std::vector<TDescribedMember> members = {
        {"ORDERS", "ID", std::nullopt},
        {"ORDERS", "TOTAL", std::string("Sum of it's lines")},
    };
    EXPECT_EQ(DescriptionBlockText(kComment3, K::Table, "ORDERS", std::nullopt, members),
              "COMMENT ON COLUMN \"ORDERS\".\"TOTAL\" IS _UTF8 'Sum of it''s lines';\nCOMMIT;\n\n");
}

TEST(DescriptionBlock, NoDescriptionGivesTheCommitOnly)
{
    // With nothing described, or no members at all, the block is still its COMMIT line.
    EXPECT_EQ(DescriptionBlockText(kUpdate, K::View, "V", std::nullopt, {{"V", "A", std::nullopt}}),
              "COMMIT;\n\n");
    EXPECT_EQ(DescriptionBlockText(kComment3, K::Procedure, "P", std::nullopt, {}), "COMMIT;\n\n");
}

TEST(DescriptionBlock, ObjectThenMembersInOrder)
{
    // An empty string is not the same as nullopt: R gets a statement that sets its description to
    // ''.
    std::vector<TDescribedMember> members = {
        {"P_ORDERS", "A", std::string("first")},
        {"P_ORDERS", "R", std::string("")},
    };
    // The object's own statement comes first, then the members in the order given.
    EXPECT_EQ(DescriptionBlockText(kUpdate, K::Procedure, "P_ORDERS", std::string("proc"), members),
              "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION=_UNICODE_FSS 'proc' WHERE RDB$PROCEDURE_NAME=_UNICODE_FSS 'P_ORDERS';\n"
              "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION=_UNICODE_FSS 'first' WHERE RDB$PARAMETER_NAME=_UNICODE_FSS 'A' AND "
              "RDB$PROCEDURE_NAME=_UNICODE_FSS 'P_ORDERS';\n"
              "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION=_UNICODE_FSS '' WHERE RDB$PARAMETER_NAME=_UNICODE_FSS 'R' AND "
              "RDB$PROCEDURE_NAME=_UNICODE_FSS 'P_ORDERS';\n"
              "COMMIT;\n\n");
}

// Firebird refuses a string literal of more than 65535 bytes, so COMMENT
// ON cannot carry a longer description: the block is refused with the
// object named rather than written as a statement that cannot run.
TEST(DescriptionBlock, CommentOnRefusesADescriptionLongerThanALiteral)
{
    // A text of exactly MaxCommentLiteral bytes is allowed; one byte more is refused.
    const std::string longest(MaxCommentLiteral, 'x');
    const std::string tooLong = longest + "y";
    // Doubled apostrophes count once: the limit is on the text.
    const std::string quoted = std::string(MaxCommentLiteral - 2, 'x') + "''";
    // The member's text is 65533 x's and two apostrophes: 65535 bytes as text, 65537 as a literal
    // once doubled. It is still taken.
    EXPECT_NO_THROW(DescriptionBlockText(kComment3, K::Table, "T", longest, {{"T", "C", quoted}}));

    // One refusal case: the kind and descriptions passed in, and the exact message expected.
    struct Refused {
        const char* name;
        K kind;
        std::optional<std::string> object;
        std::vector<TDescribedMember> members;
        std::string message;
    };
    const std::string limit = " bytes: a COMMENT ON statement carries at most 65535";
    // The count in the message is the description's length in bytes: 65536 for tooLong, 131072 for
    // two of it. The too-long text is found whether it belongs to the object or to a member that
    // follows another member that fits.
    const std::vector<Refused> cases = {
        {"table", K::Table, tooLong, {}, "The description of table T has 65536" + limit},
        {"view column", K::View, std::nullopt, {{"V", "A", std::string("a")}, {"V", "B", tooLong}},
         "The description of column V.B has 65536" + limit},
        {"parameter", K::Procedure, std::string("p"), {{"P", "X", tooLong + tooLong}},
         "The description of parameter P.X has 131072" + limit},
    };
    for (const Refused& c : cases) {
        // The name passed for the object matches the owner its members carry: T, V or P, by kind.
        const std::string name = c.kind == K::Table ? "T" : c.kind == K::View ? "V" : "P";
        try {
            DescriptionBlockText(kComment3, c.kind, name, c.object, c.members);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // The UPDATE of an older structure takes the text as a blob.
        EXPECT_NO_THROW(DescriptionBlockText(kUpdate, c.kind, name, c.object, c.members)) << c.name;
    }
}

// isql reads a script only up to its first NUL: a description holding one
// is refused in every form, naming the object or member, before anything
// of the block is written.
TEST(DescriptionBlock, EveryFormRefusesANulCharacter)
{
    // The length constructor keeps the NUL and the b after it; built from the literal alone, the
    // string would stop at the NUL.
    const std::string nul("a\0b", 3);
    // COMMENT ON in both dialects and UPDATE alike refuse the NUL, unlike the length limit, which
    // only COMMENT ON has.
    for (const TScriptForm& form : {kComment3, kComment1, kUpdate}) {
        try {
            DescriptionBlockText(form, K::Table, "T", nul, {});
            ADD_FAILURE() << "table not refused";
        } catch (const EScriptError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The description of table T holds a NUL character, which an SQL script cannot carry");
        }
        // The object's own description is acceptable, so the refusal comes from the member, which
        // the message names as owner.member.
        try {
            DescriptionBlockText(form, K::Procedure, "P", std::string("fine"), {{"P", "X", nul}});
            ADD_FAILURE() << "parameter not refused";
        } catch (const EScriptError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The description of parameter P.X holds a NUL character, which an SQL script cannot carry");
        }
    }
}

// The pieces written through the text file, as the script exporter does.
TEST(ScriptFile, BannerAndBlockBytes)
{
    TempDir dir;
    std::string name = (dir / "desc.sql").string();
    {
        // WriteLine ends each line with CR LF, and Write turns each LF in the block's text into CR
        // LF as well, as the expected bytes show.
        TTextFile f(name);
        for (const auto& line : ScriptBannerLines("/data/db/sample1.fdb", "2004/03/07", 12))
            f.WriteLine(line);
        f.WriteLine();
        f.WriteLine("/* Tables */");
        f.WriteLine();
        // The description's own CR LF goes inside the hex literal, so the line-end conversion
        // never touches it.
        f.Write(DescriptionBlockText(kComment3, K::Table, "T", std::string("one\r\ntwo"), {}));
        f.WriteLine("/* Views */");
        f.WriteLine();
        f.Close();
    }
    std::string bytes = readFile(name);
    std::string head = kRule + "\r\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // Each of the 9 banner lines is 75 characters plus CR LF, 77 bytes, so offset 693 is where the
    // text after the banner starts.
    EXPECT_EQ(bytes.substr(9 * 77, std::string::npos),
              "\r\n/* Tables */\r\n\r\n"
              "COMMENT ON TABLE \"T\" IS _UTF8 x'6F6E650D0A74776F';\r\nCOMMIT;\r\n\r\n"
              "/* Views */\r\n\r\n");
}

} // namespace
