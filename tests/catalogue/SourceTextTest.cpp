// The rebuilt CREATE VIEW / CREATE PROCEDURE texts, byte for byte.
#include "catalogue/SourceText.h"

#include <gtest/gtest.h>

namespace {

using Params = std::vector<TProcedureParameterText>;
using Source = std::optional<std::string>;

// One procedure case: the parameters, the stored body (std::nullopt for a null source) and the
// exact text expected.
struct ProcCase {
    const char* name;
    Params params;
    Source source;
    std::string expected;
};

void PrintTo(const ProcCase& c, std::ostream* os) { *os << c.name; }

class ProcedureSource : public ::testing::TestWithParam<ProcCase> {};

TEST_P(ProcedureSource, BuildsText)
{
    const auto& c = GetParam();
    // The procedure name is always "P" in dialect 3, so only the parameters and the body vary.
    EXPECT_EQ(BuildProcedureSourceText("P", c.params, c.source, 3), c.expected);
}

// Each parameter is a name, a type text and a parameter type; 0 lists it as an input and 1 as an
// output.
const Params kExample = {{"A", "INTEGER", 0}, {"B", "VARCHAR(10)", 0}, {"R", "INTEGER", 1}};
// Inputs go in parentheses, then RETURNS with the outputs. Each line is indented two spaces, with
// two spaces between name and type and commas on all but the last. The head ends with a line feed
// so that "AS" starts a new line.
const std::string kExampleHead =
    "CREATE PROCEDURE P\n(\n  A  INTEGER,\n  B  VARCHAR(10)\n)\nRETURNS\n(\n  R  INTEGER\n)\n";

// A source beginning with a line break, blank, tab or carriage return follows "AS" directly; any
// other source gets one "\n" in between; a null or empty source gives a bare "AS". Parameter types
// other than 0 and 1 are dropped, and a block left empty is omitted entirely. Lower or mixed case
// names and reserved words such as RETURN are quoted, and an inner double quote is doubled:
// SAY"HI" becomes "SAY""HI""".
INSTANTIATE_TEST_SUITE_P(
    Procedures, ProcedureSource,
    ::testing::Values(
        // A source stored with its leading line break follows "AS" directly.
        ProcCase{"exampleWithLeadingLineBreak", kExample, "\r\nBEGIN\r\n  SUSPEND;\r\nEND",
                 kExampleHead + "AS\r\nBEGIN\r\n  SUSPEND;\r\nEND"},
        ProcCase{"exampleLfSource", kExample, "\nBEGIN\n  SUSPEND;\nEND",
                 kExampleHead + "AS\nBEGIN\n  SUSPEND;\nEND"},
        // Firebird 3 stores the body without the white space after AS.
        ProcCase{"sourceWithoutLeadingSpaceGetsOneLf", kExample, "BEGIN\n  SUSPEND;\nEND",
                 kExampleHead + "AS\nBEGIN\n  SUSPEND;\nEND"},
        ProcCase{"sourceWithLeadingBlank", kExample, " BEGIN END", kExampleHead + "AS BEGIN END"},
        ProcCase{"sourceWithLeadingTab", kExample, "\tBEGIN END", kExampleHead + "AS\tBEGIN END"},
        ProcCase{"sourceWithLeadingCr", kExample, "\rBEGIN END", kExampleHead + "AS\rBEGIN END"},
        ProcCase{"nullSource", kExample, std::nullopt, kExampleHead + "AS"},
        ProcCase{"emptySource", kExample, "", kExampleHead + "AS"},
        ProcCase{"noParameters", {}, "\nBEGIN END", "CREATE PROCEDURE P\nAS\nBEGIN END"},
        ProcCase{"noParametersFirebird3Source", {}, "BEGIN END", "CREATE PROCEDURE P\nAS\nBEGIN END"},
        ProcCase{"onlyOutputs", {{"R", "INTEGER", 1}, {"S", "CHAR(3)", 1}}, "\nBEGIN END",
                 "CREATE PROCEDURE P\nRETURNS\n(\n  R  INTEGER,\n  S  CHAR(3)\n)\nAS\nBEGIN END"},
        ProcCase{"onlyInputs", {{"A", "INTEGER", 0}}, "\nBEGIN END",
                 "CREATE PROCEDURE P\n(\n  A  INTEGER\n)\nAS\nBEGIN END"},
        ProcCase{"otherParameterTypeSkipped", {{"A", "INTEGER", 0}, {"X", "DATE", 2}, {"R", "INTEGER", 1}},
                 std::nullopt, "CREATE PROCEDURE P\n(\n  A  INTEGER\n)\nRETURNS\n(\n  R  INTEGER\n)\nAS"},
        ProcCase{"onlySkippedParameters", {{"X", "DATE", 2}, {"Y", "DATE", -1}}, std::nullopt,
                 "CREATE PROCEDURE P\nAS"},
        ProcCase{"emptyTypeText", {{"A", "", 0}, {"B", "INTEGER", 0}}, std::nullopt,
                 "CREATE PROCEDURE P\n(\n  A  ,\n  B  INTEGER\n)\nAS"},
        // Parameter names as dialect 3 needs them.
        ProcCase{"namesQuotedWhenNeeded",
                 {{"select", "INTEGER", 0}, {"MixedCase", "INTEGER", 0}, {"RETURN", "INTEGER", 1},
                  {"\xd0\x98\xd1\x82\xd0\xbe\xd0\xb3", "INTEGER", 1}, {"SAY\"HI\"", "INTEGER", 1}},
                 std::nullopt,
                 "CREATE PROCEDURE P\n(\n  \"select\"  INTEGER,\n  \"MixedCase\"  INTEGER\n)\nRETURNS\n(\n"
                 "  \"RETURN\"  INTEGER,\n  \"\xd0\x98\xd1\x82\xd0\xbe\xd0\xb3\"  INTEGER,\n"
                 "  \"SAY\"\"HI\"\"\"  INTEGER\n)\nAS"}),
    [](const auto& info) { return std::string(info.param.name); });

// One view case: the column names, the stored source and the exact text expected.
struct ViewCase {
    const char* name;
    std::vector<std::string> fields;
    Source source;
    std::string expected;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class ViewSource : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewSource, BuildsText)
{
    const auto& c = GetParam();
    // The view name is always V_ORDERS in dialect 3.
    EXPECT_EQ(BuildViewSourceText("V_ORDERS", c.fields, c.source, 3), c.expected);
}

// Columns go one per line, two spaces in, with commas between. The source follows "AS" by the same
// rule as for procedures, and a CRLF source keeps its own line ends while the head uses "\n".
// Names are quoted when in lower or mixed case, starting with a digit (1ST) or reserved (DATE);
// ORDER_ID stays bare.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewSource,
    ::testing::Values(
        ViewCase{"columnsAndFirebird3Source", {"ID", "TOTAL"}, "SELECT ID, TOTAL FROM ORDERS",
                 "CREATE VIEW V_ORDERS\n(\n  ID,\n  TOTAL\n)\nAS\nSELECT ID, TOTAL FROM ORDERS"},
        ViewCase{"sourceWithLeadingBlank", {"ID"}, " SELECT ID FROM ORDERS",
                 "CREATE VIEW V_ORDERS\n(\n  ID\n)\nAS SELECT ID FROM ORDERS"},
        ViewCase{"sourceWithLeadingCrLfKeepsItsLineEnds", {"ID"}, "\r\nSELECT ID\r\nFROM ORDERS",
                 "CREATE VIEW V_ORDERS\n(\n  ID\n)\nAS\r\nSELECT ID\r\nFROM ORDERS"},
        ViewCase{"noColumnsKeepsOpenList", {}, "SELECT 1 FROM RDB$DATABASE",
                 "CREATE VIEW V_ORDERS\n(\nAS\nSELECT 1 FROM RDB$DATABASE"},
        ViewCase{"noColumnsNullSource", {}, std::nullopt, "CREATE VIEW V_ORDERS\n(\nAS"},
        ViewCase{"nullSource", {"ID"}, std::nullopt, "CREATE VIEW V_ORDERS\n(\n  ID\n)\nAS"},
        ViewCase{"emptySource", {"ID"}, "", "CREATE VIEW V_ORDERS\n(\n  ID\n)\nAS"},
        ViewCase{"columnNamesQuotedWhenNeeded", {"select", "Name", "ORDER_ID", "1ST", "DATE"}, "SELECT 1",
                 "CREATE VIEW V_ORDERS\n(\n  \"select\",\n  \"Name\",\n  ORDER_ID,\n  \"1ST\",\n  \"DATE\"\n)\n"
                 "AS\nSELECT 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceBuilders, FinishLeavesTheBuilderReusable)
{
    TProcedureSourceBuilder p("P", 3);
    p.AddParameter("A", "INTEGER", 0);
    // Finish writes the text from what has been added so far and keeps the parameters for later
    // calls.
    EXPECT_EQ(p.Finish(std::nullopt), "CREATE PROCEDURE P\n(\n  A  INTEGER\n)\nAS");
    p.AddParameter("R", "INTEGER", 1);
    // The second Finish still holds A, now joined by R, and adds the body after one line feed
    // since it starts with no white space.
    EXPECT_EQ(p.Finish("BEGIN END"),
              "CREATE PROCEDURE P\n(\n  A  INTEGER\n)\nRETURNS\n(\n  R  INTEGER\n)\nAS\nBEGIN END");

    TViewSourceBuilder v("V", 3);
    EXPECT_EQ(v.Finish(std::nullopt), "CREATE VIEW V\n(\nAS");
    v.AddColumn("A");
    EXPECT_EQ(v.Finish(std::nullopt), "CREATE VIEW V\n(\n  A\n)\nAS");
}

TEST(SourceBuilders, NamesAsTheDialectNeedsThem)
{
    // The object's own name is quoted too, with its single quotes kept as they are inside the
    // double quotes; IN is reserved, so it is quoted as well.
    TProcedureSourceBuilder quoted("Proc 'x'", 3);
    quoted.AddParameter("IN", "INTEGER", 0);
    EXPECT_EQ(quoted.Finish("BEGIN END"), "CREATE PROCEDURE \"Proc 'x'\"\n(\n  \"IN\"  INTEGER\n)\nAS\nBEGIN END");
    EXPECT_EQ(BuildViewSourceText("select", {"A"}, "SELECT 1 FROM T", 3),
              "CREATE VIEW \"select\"\n(\n  A\n)\nAS\nSELECT 1 FROM T");
    // Dialect 1 has no quoted names: every name is written bare.
    EXPECT_EQ(BuildProcedureSourceText("P_ITEM", {{"ID", "INTEGER", 0}, {"TITLE", "VARCHAR(30)", 1}}, "BEGIN END", 1),
              "CREATE PROCEDURE P_ITEM\n(\n  ID  INTEGER\n)\nRETURNS\n(\n  TITLE  VARCHAR(30)\n)\nAS\nBEGIN END");
    EXPECT_EQ(BuildViewSourceText("V_ITEMS", {"ITEM_ID"}, "SELECT ITEM_ID FROM ITEMS", 1),
              "CREATE VIEW V_ITEMS\n(\n  ITEM_ID\n)\nAS\nSELECT ITEM_ID FROM ITEMS");
}

// Parameter declarations over a small catalogue of character sets: the
// database's default is UTF8; WIN1251's default collation was changed to
// WIN1251_UA.
TCharacterSets Sets()
{
    // A character set is given as its id, its name and the name of its default collation; a
    // collation as its set's id, its own id and its name.
    TCharacterSets s;
    s.AddCharacterSet(0, "NONE", "NONE");
    s.AddCollation(0, 0, "NONE");
    s.AddCharacterSet(1, "OCTETS", "OCTETS");
    s.AddCollation(1, 0, "OCTETS");
    s.AddCharacterSet(4, "UTF8", "UTF8");
    s.AddCollation(4, 0, "UTF8");
    s.AddCollation(4, 3, "UNICODE_CI");
    s.AddCharacterSet(21, "ISO8859_1", "ISO8859_1");
    s.AddCollation(21, 0, "ISO8859_1");
    s.AddCollation(21, 6, "DE_DE");
    s.AddCollation(21, 16, "PT_BR");
    // The default collation of WIN1251 is named WIN1251_UA, which is collation 2, not 0.
    s.AddCharacterSet(52, "WIN1251", "WIN1251_UA");
    s.AddCollation(52, 0, "WIN1251");
    s.AddCollation(52, 2, "WIN1251_UA");
    // With UTF8 as the database default, a UTF8 parameter names no character set.
    s.SetDatabaseDefault("UTF8");
    return s;
}

// The byte length is chars times bytesPerChar, while the declared length is the character count,
// so Varchar(10, 4) with 40 bytes still reads VARCHAR(10).
TColumnTypeInfo Varchar(int chars, int bytesPerChar) { return {37, 0, chars * bytesPerChar, "", 0, "VARYING", chars}; }
const TColumnTypeInfo kInteger{8, 0, 4, "", 0, "LONG"};

// A parameter as read from the catalogue, the dialect, and the exact declaration expected.
struct DeclarationCase {
    const char* name;
    TParameterDeclaration parameter;
    int dialect;
    std::string expected;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

class ParameterDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(ParameterDeclaration, WrittenAsDeclared)
{
    // Sets() is rebuilt for each case, so no case depends on another.
    EXPECT_EQ(ParameterDeclarationText(GetParam().parameter, GetParam().dialect, Sets()), GetParam().expected);
}

using P = TParameterDeclaration;

// An implicit FieldSource writes the type; any other names the domain. Mechanism 1 prefixes TYPE
// OF, or TYPE OF COLUMN when a relation and column are given, and then the character set is not
// repeated. CHARACTER SET is written unless it is the database default or unknown (99). COLLATE is
// written only when the collation's name differs from the set's default collation name. A text
// blob gets both, a binary blob neither. The default text is trimmed of surrounding white space.
INSTANTIATE_TEST_SUITE_P(
    Declarations, ParameterDeclaration,
    ::testing::Values(
        DeclarationCase{"typeInPlace", P{.Type = kInteger, .FieldSource = "RDB$12"}, 3, "INTEGER"},
        DeclarationCase{"domainByName", P{.Type = kInteger, .FieldSource = "D_ID"}, 3, "D_ID"},
        DeclarationCase{"typeOfDomain", P{.Type = kInteger, .FieldSource = "D_ID", .Mechanism = 1}, 3, "TYPE OF D_ID"},
        DeclarationCase{"domainNameQuoted", P{.Type = kInteger, .FieldSource = "Id domain", .Mechanism = 1}, 3,
                        "TYPE OF \"Id domain\""},
        DeclarationCase{"domainNameBareInDialect1", P{.Type = kInteger, .FieldSource = "D_ID"}, 1, "D_ID"},
        // A domain whose name only looks like a server one.
        DeclarationCase{"userDomainNamedLikeSystemOne", P{.Type = kInteger, .FieldSource = "RDB$X1"}, 3, "RDB$X1"},
        DeclarationCase{"typeOfColumn",
                        P{.Type = kInteger, .FieldSource = "RDB$3", .Mechanism = 1, .RelationName = "ORDERS",
                          .ColumnName = "ORDER_ID"},
                        3, "TYPE OF COLUMN ORDERS.ORDER_ID"},
        DeclarationCase{"typeOfColumnQuoted",
                        P{.Type = kInteger, .FieldSource = "RDB$3", .Mechanism = 1, .RelationName = "odd names",
                          .ColumnName = "select"},
                        3, "TYPE OF COLUMN \"odd names\".\"select\""},
        DeclarationCase{"typeOfColumnKeepsItsCharacterSet",
                        P{.Type = Varchar(20, 1), .FieldSource = "RDB$4", .Mechanism = 1, .RelationName = "T",
                          .ColumnName = "NAME", .CharacterSetId = 52, .CollationId = 2},
                        3, "TYPE OF COLUMN T.NAME"},
        DeclarationCase{"databaseCharacterSetNotNamed",
                        P{.Type = Varchar(10, 4), .FieldSource = "RDB$5", .CharacterSetId = 4, .CollationId = 0}, 3,
                        "VARCHAR(10)"},
        DeclarationCase{"otherCharacterSetNamed",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$5", .CharacterSetId = 21, .CollationId = 0}, 3,
                        "VARCHAR(5) CHARACTER SET ISO8859_1"},
        DeclarationCase{"octetsNamed",
                        P{.Type = {14, 0, 16, "", 0, "TEXT", 16}, .FieldSource = "RDB$5", .CharacterSetId = 1,
                          .CollationId = 0},
                        3, "CHAR(16) CHARACTER SET OCTETS"},
        DeclarationCase{"textBlobCharacterSet",
                        P{.Type = {261, 1, 8, "", 0, "BLOB"}, .FieldSource = "RDB$5", .CharacterSetId = 52,
                          .CollationId = 0},
                        3, "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251 COLLATE WIN1251"},
        DeclarationCase{"binaryBlobHasNoCharacterSet",
                        P{.Type = {261, 0, 8, "", 0, "BLOB"}, .FieldSource = "RDB$5", .CharacterSetId = 21}, 3,
                        "BLOB"},
        DeclarationCase{"unknownCharacterSetNotNamed",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$5", .CharacterSetId = 99, .CollationId = 0}, 3,
                        "VARCHAR(5)"},
        DeclarationCase{"collationOfDatabaseCharacterSet",
                        P{.Type = Varchar(3, 4), .FieldSource = "RDB$5", .CharacterSetId = 4, .CollationId = 3}, 3,
                        "VARCHAR(3) COLLATE UNICODE_CI"},
        DeclarationCase{"characterSetAndCollation",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$5", .CharacterSetId = 21, .CollationId = 16}, 3,
                        "VARCHAR(5) CHARACTER SET ISO8859_1 COLLATE PT_BR"},
        // The default collation is known by name: WIN1251's is WIN1251_UA.
        DeclarationCase{"changedDefaultCollationNotNamed",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$5", .CharacterSetId = 52, .CollationId = 2}, 3,
                        "VARCHAR(5) CHARACTER SET WIN1251"},
        DeclarationCase{"firstCollationNamedWhenNotDefault",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$5", .CharacterSetId = 52, .CollationId = 0}, 3,
                        "VARCHAR(5) CHARACTER SET WIN1251 COLLATE WIN1251"},
        // Over a domain only the parameter's own COLLATE counts, even the
        // character set's default one.
        DeclarationCase{"domainCollationNotRepeated",
                        P{.Type = Varchar(10, 1), .FieldSource = "D_NOTE", .Mechanism = 1, .CharacterSetId = 21,
                          .CollationId = 6},
                        3, "TYPE OF D_NOTE"},
        DeclarationCase{"domainWithOwnCollation",
                        P{.Type = Varchar(10, 1), .FieldSource = "D_NOTE", .Mechanism = 1, .CharacterSetId = 21,
                          .CollationId = 6, .ParameterCollationId = 0},
                        3, "TYPE OF D_NOTE COLLATE ISO8859_1"},
        DeclarationCase{"typeOfColumnWithOwnCollation",
                        P{.Type = Varchar(20, 1), .FieldSource = "RDB$4", .Mechanism = 1, .RelationName = "T",
                          .ColumnName = "NAME", .CharacterSetId = 21, .CollationId = 0, .ParameterCollationId = 6},
                        3, "TYPE OF COLUMN T.NAME COLLATE DE_DE"},
        // Firebird takes NOT NULL before COLLATE, then the default.
        DeclarationCase{"everythingInFirebirdsOrder",
                        P{.Type = Varchar(5, 1), .FieldSource = "RDB$8", .CharacterSetId = 21, .CollationId = 16,
                          .NotNull = true, .DefaultSource = "= 'x'"},
                        3, "VARCHAR(5) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_BR = 'x'"},
        DeclarationCase{"notNullOfTheParameter",
                        P{.Type = {16, 0, 8, "", 0, "INT64"}, .FieldSource = "RDB$4", .NotNull = true}, 3,
                        "BIGINT NOT NULL"},
        DeclarationCase{"domainNotNullAndDefault",
                        P{.Type = kInteger, .FieldSource = "D_ID", .NotNull = true, .DefaultSource = "DEFAULT 7"}, 3,
                        "D_ID NOT NULL DEFAULT 7"},
        DeclarationCase{"defaultTrimmed",
                        P{.Type = kInteger, .FieldSource = "RDB$9", .DefaultSource = "  DEFAULT 3\n"}, 3,
                        "INTEGER DEFAULT 3"},
        DeclarationCase{"olderStructureWithoutTheColumns", P{.Type = Varchar(30, 1), .FieldSource = "RDB$2"}, 1,
                        "VARCHAR(30)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name is implicit when it is RDB$ followed by one or more digits only, or when it is empty;
// RDB$ alone, RDB$ followed by letters, or any other prefix names a real domain.
TEST(ParameterDeclaration, ImplicitDomains)
{
    EXPECT_TRUE(IsImplicitDomain("RDB$1"));
    EXPECT_TRUE(IsImplicitDomain("RDB$123456"));
    EXPECT_TRUE(IsImplicitDomain("")) << "no domain: the type is all there is";
    EXPECT_FALSE(IsImplicitDomain("RDB$"));
    EXPECT_FALSE(IsImplicitDomain("RDB$DESCRIPTION"));
    EXPECT_FALSE(IsImplicitDomain("D_1"));
}

} // namespace
