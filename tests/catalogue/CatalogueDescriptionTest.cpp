// Writing descriptions through the six browse queries on Firebird 3 and
// later: the EditSQL texts, posting through the dataset and reading back
// through another connection, quoted names, character sets, long texts,
// objects dropped meanwhile, open cursors across the commit, dialect 1.
#include "CatalogueTestUtil.h"

#include "db/IB_Error.h"

#include <optional>
#include <ostream>

namespace varnel::cattest {
namespace {

using K = TDescriptionKind;

// A literal for a name or text in a test query.
std::string Lit(const std::string& s)
{
    // Wraps the text in apostrophes and doubles each apostrophe inside it, so O'Reilly gives
    // 'O''Reilly'. The read-back queries stay valid for names that contain apostrophes.
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

// Reads the stored description of a table or view. Dropped objects give no row at all.
std::string RelationDescription(const std::string& rel)
{
    return "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + Lit(rel);
}
// Reads a column's description. Both the relation and the column name are needed, because two
// tables may share a column name.
std::string ColumnDescription(const std::string& rel, const std::string& field)
{
    return "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + Lit(rel) +
           " AND RDB$FIELD_NAME = " + Lit(field);
}
// The package-name test keeps a packaged routine with the same name out of the result, so at most
// the standalone procedure matches.
std::string ProcedureDescription(const std::string& proc)
{
    return "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = " + Lit(proc) +
           " AND RDB$PACKAGE_NAME IS NULL";
}
// Parameters of packaged routines are excluded, just as for procedures.
std::string ParameterDescription(const std::string& proc, const std::string& par)
{
    return "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = " + Lit(proc) +
           " AND RDB$PARAMETER_NAME = " + Lit(par) + " AND RDB$PACKAGE_NAME IS NULL";
}

// --- the texts -------------------------------------------------------------------------

struct TextCase {
    // Also serves as the test-name suffix and as the printed parameter.
    const char* name;
    K kind;
    // The SQL dialect given to DescriptionEditSQL; it decides whether names are quoted.
    int dialect;
    // The exact statement lines, compared list against list.
    TIB_StringList expected;
};

class DescriptionEditSQLText : public ::testing::TestWithParam<TextCase> {};

// true selects the EXECUTE BLOCK form, and UTF8 is the connection character set that every input
// declaration takes.
TEST_P(DescriptionEditSQLText, Exact)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(c.kind, true, c.dialect, "UTF8"), c.expected);
}

// The closing statement line shared by every kind. It appends ' IS ' and the description as a
// literal with each apostrophe doubled. When the description is null the concatenation is null, so
// COALESCE supplies NULL and the object's comment is removed.
const char* const kIs = "    || ' IS ' || COALESCE('''' || REPLACE(RDB$DESCRIPTION, '''', '''''') || '''', 'NULL');";

// In dialect 3, each name is trimmed of trailing blanks, each embedded double quote is doubled,
// and the name is then wrapped in double quotes. The two dialect 1 cases concatenate the trimmed
// names bare.
INSTANTIATE_TEST_SUITE_P(
    Firebird3, DescriptionEditSQLText,
    ::testing::Values(
        TextCase{"table",
                 K::Table,
                 3,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$RELATION_NAME)", "AS",
                  "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON TABLE \"' || REPLACE(TRIM(TRAILING FROM RDB$RELATION_NAME), "
                  "'\"', '\"\"') || '\"'",
                  kIs, "END"}},
        TextCase{"view",
                 K::View,
                 3,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$RELATION_NAME)", "AS",
                  "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON VIEW \"' || REPLACE(TRIM(TRAILING FROM RDB$RELATION_NAME), "
                  "'\"', '\"\"') || '\"'",
                  kIs, "END"}},
        TextCase{"table_column",
                 K::TableColumn,
                 3,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$FIELD_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$FIELD_NAME",
                  "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$RELATION_NAME)", "AS",
                  "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON COLUMN \"' || REPLACE(TRIM(TRAILING FROM RDB$RELATION_NAME), "
                  "'\"', '\"\"') || '\".\"' || REPLACE(TRIM(TRAILING FROM RDB$FIELD_NAME), '\"', '\"\"') || '\"'",
                  kIs, "END"}},
        TextCase{"procedure",
                 K::Procedure,
                 3,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$PROCEDURE_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$PROCEDURE_NAME)",
                  "AS", "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON PROCEDURE \"' || REPLACE(TRIM(TRAILING FROM RDB$PROCEDURE_NAME), "
                  "'\"', '\"\"') || '\"'",
                  kIs, "END"}},
        TextCase{"parameter",
                 K::Parameter,
                 3,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$PROCEDURE_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$PROCEDURE_NAME",
                  "             , RDB$PARAMETER_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$PARAMETER_NAME)",
                  "AS", "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON PROCEDURE PARAMETER \"' || REPLACE(TRIM(TRAILING FROM RDB$PROCEDURE_NAME), "
                  "'\"', '\"\"') || '\".\"' || REPLACE(TRIM(TRAILING FROM RDB$PARAMETER_NAME), '\"', '\"\"') || "
                  "'\"'",
                  kIs, "END"}},
        TextCase{"column_dialect1",
                 K::TableColumn,
                 1,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$FIELD_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$FIELD_NAME",
                  "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$RELATION_NAME)", "AS",
                  "BEGIN",
                  "  EXECUTE STATEMENT 'COMMENT ON COLUMN ' || TRIM(TRAILING FROM RDB$RELATION_NAME) || '.' || "
                  "TRIM(TRAILING FROM RDB$FIELD_NAME)",
                  kIs, "END"}},
        TextCase{"table_dialect1",
                 K::Table,
                 1,
                 {"EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = :RDB$DESCRIPTION",
                  "             , RDB$RELATION_NAME VARCHAR(63) CHARACTER SET UTF8 = :RDB$RELATION_NAME)", "AS",
                  "BEGIN", "  EXECUTE STATEMENT 'COMMENT ON TABLE ' || TRIM(TRAILING FROM RDB$RELATION_NAME)", kIs,
                  "END"}}),
    [](const auto& info) { return std::string(info.param.name); });

// false keeps the plain UPDATEs of the system tables. The table-column text has no blanks around
// '=' while the view-column text has them, so each text is pinned exactly rather than shared.
TEST(DescriptionEditSQLText, OlderStructuresKeepTheUpdates)
{
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::Table, false, 3, "UTF8"),
              (TIB_StringList{"UPDATE RDB$RELATIONS", "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
                              "WHERE RDB$RELATION_NAME = :RDB$RELATION_NAME"}));
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::View, false, 3, "UTF8"),
              TCatalogue::DescriptionEditSQL(K::Table, false, 3, "UTF8"));
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::TableColumn, false, 3, "UTF8"),
              (TIB_StringList{"UPDATE RDB$RELATION_FIELDS", "SET RDB$DESCRIPTION=:RDB$DESCRIPTION",
                              "WHERE RDB$FIELD_NAME=:RDB$FIELD_NAME", "AND RDB$RELATION_NAME=:RDB$RELATION_NAME"}));
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::ViewColumn, false, 3, "UTF8"),
              (TIB_StringList{"UPDATE RDB$RELATION_FIELDS", "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
                              "WHERE RDB$FIELD_NAME = :RDB$FIELD_NAME", "AND RDB$RELATION_NAME = :RDB$RELATION_NAME"}));
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::Procedure, false, 3, "UTF8"),
              (TIB_StringList{"UPDATE RDB$PROCEDURES", "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
                              "WHERE RDB$PROCEDURE_NAME = :RDB$PROCEDURE_NAME"}));
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::Parameter, false, 3, "UTF8"),
              (TIB_StringList{"UPDATE RDB$PROCEDURE_PARAMETERS", "SET RDB$DESCRIPTION = :RDB$DESCRIPTION",
                              "WHERE RDB$PROCEDURE_NAME = :RDB$PROCEDURE_NAME",
                              "AND RDB$PARAMETER_NAME = :RDB$PARAMETER_NAME"}));
    // Without a character set of the connection the inputs take the
    // database's default.
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::Table, true, 3, "NONE")[0],
              "EXECUTE BLOCK (RDB$DESCRIPTION BLOB SUB_TYPE TEXT = :RDB$DESCRIPTION");
    // An empty set name acts like NONE: the name inputs carry no CHARACTER SET clause either.
    EXPECT_EQ(TCatalogue::DescriptionEditSQL(K::Table, true, 3, "")[1],
              "             , RDB$RELATION_NAME VARCHAR(63) = :RDB$RELATION_NAME)");
}

// Before any attach the catalogue cannot tell the server's abilities. Each browse query therefore
// carries the UPDATE form, built with dialect 3 and an empty set name.
TEST(DescriptionEditSQLText, DesignedUpdatesUntilADatabaseIsAttached)
{
    auto session = TIB_Session::Default();
    TIB_Connection c(session);
    TIB_Transaction t(session);
    SettingsValues settings;
    TCatalogue cat(c, t, settings);
    EXPECT_EQ(cat.TableQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::Table, false, 3, ""));
    EXPECT_EQ(cat.ViewQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::View, false, 3, ""));
    EXPECT_EQ(cat.FieldQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::TableColumn, false, 3, ""));
    EXPECT_EQ(cat.ViewFieldQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::ViewColumn, false, 3, ""));
    EXPECT_EQ(cat.ProcedureQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::Procedure, false, 3, ""));
    EXPECT_EQ(cat.ParameterQuery.EditSQL(), TCatalogue::DescriptionEditSQL(K::Parameter, false, 3, ""));
}

// --- posting -----------------------------------------------------------------------------

// Where a description lives and how the browse lists reach it.
struct PostCase {
    const char* name;
    K kind;
    const char* master;       // browse query of the object list
    const char* masterColumn;
    // The key that Locate looks for in masterColumn.
    const char* masterValue;
    const char* detail;       // its detail list, or null to edit the master
    const char* detailColumn;
    const char* detailValue;
    std::string readBack;     // the stored description
    std::string untouched;    // a description that must keep its text (empty: none)
    // The expected text of untouched, in the form the other connection's Value gives; "<null>"
    // stands for no description.
    const char* untouchedText;
};

// Base for the posting tests. It supplies the two steps each of them uses: reaching an object
// through the browse lists, then describing it as the window would.
class DescriptionPost : public CatalogueTest {
protected:
    using CatalogueTest::CatalogueTest;

    // Opens the browse lists and puts them on the case's object; returns
    // the query that edits its description.
    TIB_Query& Reach(const PostCase& c)
    {
        // Every browse query is opened first, so the master lists are at their first rows before
        // Locate moves them.
        cat_->OpenBrowseQueries();
        TIB_Query& m = *cat_->QueryByName(c.master);
        EXPECT_TRUE(m.Locate(c.masterColumn, {std::string(c.masterValue)})) << c.masterValue;
        if (!c.detail)
            return m;
        // The detail list is located only after the master has been put on the object whose
        // details it lists.
        TIB_Query& d = *cat_->QueryByName(c.detail);
        EXPECT_TRUE(d.Locate(c.detailColumn, {std::string(c.detailValue)})) << c.detailValue;
        return d;
    }

    // What the main window does: a memo writes the text into the column
    // and, on leaving it, CheckBrowseMode posts.
    static void Describe(TIB_Query& q, const std::optional<std::string>& text)
    {
        // A null optional sets the column to null instead of an empty string, which is the
        // window's way to clear a description.
        q.Edit();
        TIB_Column& d = q.FieldByName("RDB$DESCRIPTION");
        if (text)
            d.SetAsString(*text);
        else
            d.SetIsNull(true);
        // Posts the pending edit. On a refusal the tests expect an exception, with the query still
        // in edit state.
        q.CheckBrowseMode();
    }
};

// gtest finds PrintTo by argument-dependent lookup. Printing only the name keeps failure messages
// short.
void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class DescriptionKinds : public DescriptionPost, public ::testing::WithParamInterface<PostCase> {};

// Latin-1, Cyrillic, Greek and CJK letters, typographic quotes and the euro
// sign (UTF-8), markup, an apostrophe, a CR LF.
const std::string kText = "Gr\xc3\xb6\xc3\x9f" "e, caf\xc3\xa9, \xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb8, "
                          "\xce\xa4\xce\xb9\xce\xbc\xce\xae, \xe6\x9b\xb8 \xe2\x80\x9c\xe2\x82\xac\xe2\x80\x9d: it's "
                          "\"quoted\"\r\nsecond line; 100% <b>&</b>";

// The reached query must carry the EXECUTE BLOCK text, and its description column must be
// writable. After the post the query is back in browse state and a second connection already sees
// the text.
TEST_P(DescriptionKinds, PostedThroughTheDatasetAndReadBackElsewhere)
{
    const PostCase& c = GetParam();
    TIB_Query& q = Reach(c);
    EXPECT_EQ(q.EditSQL(), TCatalogue::DescriptionEditSQL(c.kind, true, 3, "UTF8"));
    EXPECT_FALSE(q.GetColumnIsReadOnly(q.FieldByName("RDB$DESCRIPTION")));

    Describe(q, kText);
    EXPECT_EQ(q.State(), TIB_DatasetState::dssBrowse);
    EXPECT_EQ(q.FieldByName("RDB$DESCRIPTION").AsString(), kText);
    EXPECT_EQ(OtherConnection().Value(c.readBack), kText) << "committed at once";
    // An empty untouched query means the case has no neighbouring description to guard.
    if (!c.untouched.empty()) {
        EXPECT_EQ(OtherConnection().Value(c.untouched), c.untouchedText);
    }

    // A null text removes the description; so does an empty one (COMMENT
    // ON stores no empty text).
    Describe(q, std::nullopt);
    EXPECT_EQ(OtherConnection().Value(c.readBack), "<null>");
    // A non-empty text is posted first, so the empty one then has something to remove.
    Describe(q, "again");
    Describe(q, "");
    EXPECT_EQ(OtherConnection().Value(c.readBack), "<null>");
    if (!c.untouched.empty()) {
        EXPECT_EQ(OtherConnection().Value(c.untouched), c.untouchedText);
    }
}

// Each case names the browse list, its locating column and value, and optionally a detail list.
// The untouched query picks a neighbour with the same name or a sibling object, which must keep
// its own text after both posts.
INSTANTIATE_TEST_SUITE_P(
    SixKinds, DescriptionKinds,
    ::testing::Values(
        PostCase{"table", K::Table, "TableQuery", "RDB$RELATION_NAME", "ORDERS", nullptr, nullptr, nullptr,
                 RelationDescription("ORDERS"), RelationDescription("CUSTOMERS"),
                 "Customers of the shop: <b>bold</b> & \"quoted\", it's fine"},
        PostCase{"view", K::View, "ViewQuery", "RDB$RELATION_NAME", "V_ORDERS_CUST", nullptr, nullptr, nullptr,
                 RelationDescription("V_ORDERS_CUST"), "", ""},
        // A column name that two tables share keeps two descriptions.
        PostCase{"table_column", K::TableColumn, "TableQuery", "RDB$RELATION_NAME", "ORDERS", "FieldQuery",
                 "RDB$FIELD_NAME", "CUST_ID", ColumnDescription("ORDERS", "CUST_ID"),
                 ColumnDescription("CUSTOMERS", "CUST_ID"), "Primary key"},
        PostCase{"view_column", K::ViewColumn, "ViewQuery", "RDB$RELATION_NAME", "V_CUSTOMER_CREDIT",
                 "ViewFieldQuery", "RDB$FIELD_NAME", "DOUBLE_CREDIT",
                 ColumnDescription("V_CUSTOMER_CREDIT", "DOUBLE_CREDIT"),
                 ColumnDescription("V_CUSTOMER_CREDIT", "NAME"), "<null>"},
        // The standalone P_OUT, not the package routine of the same name.
        PostCase{"procedure", K::Procedure, "ProcedureQuery", "RDB$PROCEDURE_NAME", "P_OUT", nullptr, nullptr,
                 nullptr, ProcedureDescription("P_OUT"),
                 "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME = 'PKG'",
                 "Package routine, not the standalone P_OUT"},
        PostCase{"parameter", K::Parameter, "ProcedureQuery", "RDB$PROCEDURE_NAME", "P_OUT", "ParameterQuery",
                 "RDB$PARAMETER_NAME", "LABEL", ParameterDescription("P_OUT", "LABEL"),
                 ParameterDescription("P_OUT", "TOTAL"), "Number of orders"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that need quoting: a blank, an apostrophe, a double quote, lower case.
struct NameCase {
    const char* name;
    K kind;
    // The stored name, exactly as written, with case and blanks kept.
    const char* relation;
    const char* field; // null: the relation itself
};

// The same name-only printing for the other parameter types.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DescriptionQuotedNames : public DescriptionPost, public ::testing::WithParamInterface<NameCase> {};

// The PostCase is built on the fly. With a field, the column is edited through FieldQuery; without
// one, the table itself. The text also ends in an apostrophe, so name quoting and text quoting are
// tested together.
TEST_P(DescriptionQuotedNames, ReachTheRightObject)
{
    const NameCase& n = GetParam();
    PostCase c{n.name, n.kind, "TableQuery", "RDB$RELATION_NAME", n.relation,
               n.field ? "FieldQuery" : nullptr, "RDB$FIELD_NAME", n.field,
               n.field ? ColumnDescription(n.relation, n.field) : RelationDescription(n.relation), "", ""};
    TIB_Query& q = Reach(c);
    const std::string text = std::string("About ") + (n.field ? n.field : n.relation) + ": it's";
    Describe(q, text);
    EXPECT_EQ(OtherConnection().Value(c.readBack), text);
}

// Each name needs double quotes in dialect 3, whether for lower case, a blank, an apostrophe or an
// embedded double quote. Each must still reach exactly its own object.
INSTANTIATE_TEST_SUITE_P(Identifiers, DescriptionQuotedNames,
                         ::testing::Values(NameCase{"lower_case", K::TableColumn, "odd names", "lower"},
                                           NameCase{"blank", K::TableColumn, "odd names", "with blank"},
                                           NameCase{"apostrophe", K::TableColumn, "odd names", "it's"},
                                           NameCase{"double_quote", K::TableColumn, "odd names", "say \"hi\""},
                                           NameCase{"table_with_blank", K::Table, "odd names", nullptr},
                                           NameCase{"table_with_apostrophe", K::Table, "O'Reilly", nullptr},
                                           NameCase{"column_of_apostrophe_table", K::TableColumn, "O'Reilly", "ID"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No parameters; the fixture's default database serves every edge case.
class DescriptionEdges : public DescriptionPost {};

// The fixture's NOTES column starts with a 65000-character description. Texts of 40000 and 65535
// characters must still post through the same dataset.
TEST_F(DescriptionEdges, LongTextsUpToTheServersLiteralLimit)
{
    TIB_Query& q = Reach({"notes", K::TableColumn, "TableQuery", "RDB$RELATION_NAME", "ORDERS", "FieldQuery",
                          "RDB$FIELD_NAME", "NOTES", "", "", ""});
    const std::string read = "SELECT CHAR_LENGTH(RDB$DESCRIPTION) FROM RDB$RELATION_FIELDS "
                             "WHERE RDB$RELATION_NAME = 'ORDERS' AND RDB$FIELD_NAME = 'NOTES'";
    ASSERT_EQ(Value(read), "65000") << "the fixture's long description";
    // Beyond a VARCHAR statement text, within the 65535-byte literal.
    for (size_t n : {40000u, 65535u}) {
        // n - 1 letters and one apostrophe make exactly n characters. For n = 65535 the doubled
        // apostrophe makes the statement's literal 65536 bytes, yet the server counts 65535, so
        // the text posts and CHAR_LENGTH reads back 65535.
        Describe(q, std::string(n - 1, 'x') + "'");
        EXPECT_EQ(q.State(), TIB_DatasetState::dssBrowse) << n;
        EXPECT_EQ(OtherConnection().Value(read), std::to_string(n));
    }
    // A longer text is refused by the server (its literals hold at most
    // 65535 bytes, counted after the doubled apostrophes are read as one):
    // its error, and the edit stays pending with the user's text.
    const std::string tooLong = std::string(65535, 'y') + "'";
    q.Edit();
    q.FieldByName("RDB$DESCRIPTION").SetAsString(tooLong);
    try {
        q.CheckBrowseMode();
        FAIL() << "posted";
    } catch (const EIB_ISCError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "String literal with 65536 bytes exceeds the maximum length of 65535 bytes"),
                  std::string::npos)
            << e.what();
    }
    // The failed post keeps the edit pending with the rejected text, while the stored length is
    // still 65535 from the last post that succeeded.
    EXPECT_EQ(q.State(), TIB_DatasetState::dssEdit);
    EXPECT_TRUE(q.NeedToPost());
    EXPECT_EQ(q.FieldByName("RDB$DESCRIPTION").AsString(), tooLong);
    EXPECT_EQ(OtherConnection().Value(read), "65535");
    // Shortened, the same edit posts.
    q.FieldByName("RDB$DESCRIPTION").SetAsString("short again");
    q.CheckBrowseMode();
    EXPECT_EQ(q.State(), TIB_DatasetState::dssBrowse);
    EXPECT_EQ(OtherConnection().Value(read), "11");
}

// One object that a second connection removes after the browse lists have reached it.
struct DroppedCase {
    const char* name;
    // The statement the other connection runs before the post.
    const char* drop;
    PostCase where;
    const char* message; // part of the server's message
};

void PrintTo(const DroppedCase& c, std::ostream* os) { *os << c.name; }

class DescriptionDropped : public DescriptionPost, public ::testing::WithParamInterface<DroppedCase> {};

// Both post attempts must fail with the server's message and leave the edit pending with its text,
// so a retry does not lose it. Cancel then returns the query to browse state.
TEST_P(DescriptionDropped, ServersErrorAndTheEditStaysPending)
{
    const DroppedCase& c = GetParam();
    TIB_Query& q = Reach(c.where);
    OtherConnection().Exec(c.drop);
    q.Edit();
    q.FieldByName("RDB$DESCRIPTION").SetAsString("too late");
    // A second attempt shows that a failed post can be repeated without the query changing state.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            q.CheckBrowseMode();
            FAIL() << "posted";
        } catch (const EIB_ISCError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(q.State(), TIB_DatasetState::dssEdit);
        EXPECT_EQ(q.FieldByName("RDB$DESCRIPTION").AsString(), "too late");
    }
    q.Cancel();
    EXPECT_EQ(q.State(), TIB_DatasetState::dssBrowse);
    // Wrapping the read-back in COUNT(*) gives 0 once the object no longer exists.
    EXPECT_EQ(OtherConnection().Value("SELECT COUNT(*) FROM (" + c.where.readBack + ")"), "0") << "the object is gone";
    // The connection goes on working: another description posts.
    cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("CUSTOMERS")});
    Describe(cat_->TableQuery, "still fine");
    EXPECT_EQ(OtherConnection().Value(RelationDescription("CUSTOMERS")), "still fine");
}

// Each case drops what the post is aimed at: a table, a column of a table, or a procedure. It
// expects the server's own wording for that object.
INSTANTIATE_TEST_SUITE_P(
    ByAnotherConnection, DescriptionDropped,
    ::testing::Values(
        DroppedCase{"table", "DROP TABLE EMPTY_DOC",
                    PostCase{"", K::Table, "TableQuery", "RDB$RELATION_NAME", "EMPTY_DOC", nullptr, nullptr, nullptr,
                             RelationDescription("EMPTY_DOC"), "", ""},
                    "Table EMPTY_DOC not found"},
        DroppedCase{"column", "ALTER TABLE EMPTY_DOC DROP LABEL",
                    PostCase{"", K::TableColumn, "TableQuery", "RDB$RELATION_NAME", "EMPTY_DOC", "FieldQuery",
                             "RDB$FIELD_NAME", "LABEL", ColumnDescription("EMPTY_DOC", "LABEL"), "", ""},
                    "column LABEL does not exist in table/view EMPTY_DOC"},
        DroppedCase{"procedure", "DROP PROCEDURE P_NOTHING",
                    PostCase{"", K::Procedure, "ProcedureQuery", "RDB$PROCEDURE_NAME", "P_NOTHING", nullptr, nullptr,
                             nullptr, ProcedureDescription("P_NOTHING"), "", ""},
                    "Procedure P_NOTHING not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both lists are opened with rows still unfetched. Posting two descriptions, each committed at
// once, must neither close their cursors nor make them fetch again.
TEST_F(DescriptionEdges, OpenCursorsSurviveTheCommit)
{
    cat_->OpenBrowseQueries();
    TIB_Query& tables = cat_->TableQuery;
    TIB_Query& fields = cat_->FieldQuery;
    ASSERT_FALSE(tables.AllRowsFetched());
    ASSERT_FALSE(fields.AllRowsFetched());
    ASSERT_EQ(tables.FieldByName("RDB$RELATION_NAME").AsString(), "CUSTOMERS");
    const long fetchedTables = tables.FetchedRowCount();

    Describe(fields, "The key");
    Describe(tables, "Described while the lists were open");
    EXPECT_EQ(OtherConnection().Value(RelationDescription("CUSTOMERS")), "Described while the lists were open");
    EXPECT_EQ(OtherConnection().Value(ColumnDescription("CUSTOMERS", "CUST_ID")), "The key");

    // The same cursors go on delivering the remaining rows.
    EXPECT_TRUE(tables.CursorIsOpen());
    EXPECT_TRUE(fields.CursorIsOpen());
    // An unchanged fetched count means no rows were refetched to reposition the cursor.
    EXPECT_EQ(tables.FetchedRowCount(), fetchedTables);
    std::vector<std::string> rest;
    while (!tables.Eof()) {
        rest.push_back(tables.FieldByName("RDB$RELATION_NAME").AsString());
        tables.Next();
    }
    // The list starts at CUSTOMERS because the table cursor still sits on its first row. The
    // expected order is byte order: an apostrophe comes before letters, and lower case comes after
    // upper case.
    EXPECT_EQ(rest, (std::vector<std::string>{"CUSTOMERS", "EMPTY_DOC", "O'Reilly", "ORDERS", "odd names"}));
    // Back on CUSTOMERS, the field list again belongs to that table. Its first row carries the
    // description posted through it.
    tables.First();
    EXPECT_EQ(Walk(fields, "RDB$FIELD_NAME").size(), 17u);
    EXPECT_EQ(Walk(fields, "RDB$DESCRIPTION").front(), "The key");
}

// Databases in other character sets: names and descriptions are kept in
// UNICODE_FSS whatever the database's own set, so every script reaches
// them the same way.
struct CharsetCase {
    const char* name;
    // The character set the fixture creates the database in.
    varnel::test::Charset charset;
};

class DescriptionDatabaseCharset : public DescriptionPost, public ::testing::WithParamInterface<CharsetCase> {
protected:
    // The parameter's character set goes into the fixture options, so each case builds its own
    // database.
    DescriptionDatabaseCharset() : DescriptionPost({.charset = GetParam().charset}) {}
};

// The fixture's description with accented letters reads back the same in every database set. The
// multi-script kText round-trips as well, even in single-byte or NONE databases.
TEST_P(DescriptionDatabaseCharset, AnyScriptRoundTrips)
{
    TIB_Query& q = Reach({"", K::TableColumn, "TableQuery", "RDB$RELATION_NAME", "CUSTOMERS", "FieldQuery",
                          "RDB$FIELD_NAME", "NAME", ColumnDescription("CUSTOMERS", "NAME"), "", ""});
    EXPECT_EQ(q.FieldByName("RDB$DESCRIPTION").AsString(),
              "Name of the customer (Gr\xc3\xb6\xc3\x9f" "e, caf\xc3\xa9, Stra\xc3\x9f" "e)");
    Describe(q, kText);
    EXPECT_EQ(OtherConnection().Value(ColumnDescription("CUSTOMERS", "NAME")), kText);
}

INSTANTIATE_TEST_SUITE_P(Databases, DescriptionDatabaseCharset,
                         ::testing::Values(CharsetCase{"iso8859_1", varnel::test::Charset::ISO8859_1},
                                           CharsetCase{"win1251", varnel::test::Charset::WIN1251},
                                           CharsetCase{"none", varnel::test::Charset::NONE}),
                         [](const auto& info) { return std::string(info.param.name); });

// On-disk structure 12 keeps descriptions in UNICODE_FSS, which ends at
// U+FFFF and whose server drops anything beyond without a word: such a
// text is refused before anything is sent, naming the character, and the
// edit stays pending with the user's text.
TEST_F(DescriptionEdges, CharacterBeyondTheBasicPlaneIsRefusedOnStructure12)
{
    // The refusal tested below applies to structure 12 only, so any other server version stops the
    // test here.
    ASSERT_EQ(conn_->Characteristics().ODSMajorVersion, 12u);
    TIB_Query& q = Reach({"", K::Table, "TableQuery", "RDB$RELATION_NAME", "ORDERS", nullptr, nullptr, nullptr,
                          RelationDescription("ORDERS"), "", ""});
    // A snapshot through the other connection, used later to show that the refused post sent
    // nothing.
    const std::string before = OtherConnection().Value(RelationDescription("ORDERS"));
    const std::string text = "Orders \xf0\x9f\x93\xa6 shipped";
    // The refusal is a dataset error raised before the statement runs, not a server error. Its
    // message must name the code point together with the character, and the U+FFFF limit.
    q.Edit();
    q.FieldByName("RDB$DESCRIPTION").SetAsString(text);
    try {
        q.CheckBrowseMode();
        FAIL() << "posted";
    } catch (const EIB_DatasetError& e) {
        EXPECT_NE(std::string(e.what()).find("U+1F4E6 (\xf0\x9f\x93\xa6)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("U+FFFF"), std::string::npos) << e.what();
    }
    EXPECT_EQ(q.State(), TIB_DatasetState::dssEdit);
    EXPECT_EQ(q.FieldByName("RDB$DESCRIPTION").AsString(), text);
    EXPECT_EQ(OtherConnection().Value(RelationDescription("ORDERS")), before) << "nothing was sent";
    // The highest character of the basic plane is stored.
    q.FieldByName("RDB$DESCRIPTION").SetAsString("Orders \xef\xbf\xbd shipped");
    q.CheckBrowseMode();
    EXPECT_EQ(OtherConnection().Value(RelationDescription("ORDERS")), "Orders \xef\xbf\xbd shipped");
}

// Dialect 1: the names go bare.
class DescriptionDialect1 : public DescriptionPost, public ::testing::WithParamInterface<PostCase> {
protected:
    // The fixture uses the dialect 1 schema and description scripts, so these object names differ
    // from those in the dialect 3 cases.
    DescriptionDialect1()
        : DescriptionPost({.schema = "schema_dialect1.sql", .descriptions = "descriptions_dialect1.sql", .dialect = 1})
    {
    }
};

// The edit text must be the dialect 1 form with no double quote anywhere, because the names go
// into COMMENT ON unquoted. The full multi-script text must still round-trip.
TEST_P(DescriptionDialect1, BareNames)
{
    const PostCase& c = GetParam();
    TIB_Query& q = Reach(c);
    EXPECT_EQ(q.EditSQL(), TCatalogue::DescriptionEditSQL(c.kind, true, 1, "UTF8"));
    EXPECT_EQ(JoinLines(q.EditSQL()).find('"'), std::string::npos);
    Describe(q, kText);
    EXPECT_EQ(OtherConnection().Value(c.readBack), kText);
}

INSTANTIATE_TEST_SUITE_P(
    SixKinds, DescriptionDialect1,
    ::testing::Values(
        PostCase{"table", K::Table, "TableQuery", "RDB$RELATION_NAME", "ITEMS", nullptr, nullptr, nullptr,
                 RelationDescription("ITEMS"), "", ""},
        PostCase{"view", K::View, "ViewQuery", "RDB$RELATION_NAME", "V_ITEMS", nullptr, nullptr, nullptr,
                 RelationDescription("V_ITEMS"), "", ""},
        PostCase{"table_column", K::TableColumn, "TableQuery", "RDB$RELATION_NAME", "ITEMS", "FieldQuery",
                 "RDB$FIELD_NAME", "PRICE", ColumnDescription("ITEMS", "PRICE"), "", ""},
        PostCase{"view_column", K::ViewColumn, "ViewQuery", "RDB$RELATION_NAME", "V_ITEMS", "ViewFieldQuery",
                 "RDB$FIELD_NAME", "TITLE", ColumnDescription("V_ITEMS", "TITLE"), "", ""},
        PostCase{"procedure", K::Procedure, "ProcedureQuery", "RDB$PROCEDURE_NAME", "P_ITEM", nullptr, nullptr,
                 nullptr, ProcedureDescription("P_ITEM"), "", ""},
        PostCase{"parameter", K::Parameter, "ProcedureQuery", "RDB$PROCEDURE_NAME", "P_ITEM", "ParameterQuery",
                 "RDB$PARAMETER_NAME", "TITLE", ParameterDescription("P_ITEM", "TITLE"), "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnel::cattest
