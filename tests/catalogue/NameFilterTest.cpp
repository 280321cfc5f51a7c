// The name filter of the browse lists on the fixture databases: names
// containing the text, ignoring case, as a server-side condition whose
// text is a bound parameter; the filter stays through re-assemblies and
// goes with its object.
#include "CatalogueTestUtil.h"

#include "catalogue/NameFilter.h"
#include "db/IB_Error.h"

#include <string>
#include <vector>

using namespace varnel::cattest;

namespace {

using Rows = std::vector<std::string>;

// A plain fixture; each test attaches its own TNameFilter to a catalogue query.
class NameFilterTest : public CatalogueTest {};

struct FilterCase {
    const char* name;
    std::string text;
    Rows tables;
};

TEST_F(NameFilterTest, NamesContainingTheTextIgnoringCase)
{
    // The filter is attached before the list opens and is then driven on the open list.
    TNameFilter filter(cat_->TableQuery, "RDB$RELATION_NAME");
    cat_->TableQuery.Open();
    // The cases run in order on one filter. Rows come sorted by RDB$RELATION_NAME: upper case
    // before lower case, and O'Reilly before ORDERS because the apostrophe sorts below R. "S "
    // finds nothing even though CUSTOMERS ends in S, because trailing padding is trimmed off the
    // stored name before the comparison.
    const FilterCase cases[] = {
        {"no filter", "", {"CUSTOMERS", "EMPTY_DOC", "O'Reilly", "ORDERS", "odd names"}},
        {"ignores case", "cUsT", {"CUSTOMERS"}},
        {"inside the name", "rde", {"ORDERS"}},
        {"apostrophe", "o'r", {"O'Reilly"}},
        {"blank inside a name", "D N", {"odd names"}},
        {"padding is no part of the name", "S ", {}},
        {"quote and comment stay text", "' OR 1=1 --", {}},
        {"wildcards stay text", "%", {}},
        {"markers stay text", ":X ?", {}},
        {"nothing matches", "ZZZ", {}},
        {"back to everything", "", {"CUSTOMERS", "EMPTY_DOC", "O'Reilly", "ORDERS", "odd names"}},
    };
    std::string filtered; // the SQL of the first text: every text sends it
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        filter.SetText(c.text);
        EXPECT_EQ(filter.Text(), c.text);
        // SetText refreshes the open list rather than leaving it closed.
        EXPECT_TRUE(cat_->TableQuery.Active());
        EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), c.tables);
        // The text travels as a parameter, never in the SQL.
        if (c.text.empty())
            continue;
        // The first non-empty text fixes the SQL, and every later text must send exactly the same
        // statement.
        if (filtered.empty())
            filtered = cat_->TableQuery.ServerSQL();
        EXPECT_EQ(cat_->TableQuery.ServerSQL(), filtered);
    }
}

TEST_F(NameFilterTest, ConditionIsAParameterBesideTheSystemFilter)
{
    TNameFilter filter(cat_->TableQuery, "RDB$RELATION_NAME");
    // Text set before Open is applied when the list opens.
    filter.SetText("ORDERS");
    cat_->TableQuery.Open();
    // The condition is ANDed after the list's own system filter. The marker carries the
    // parameter's name in a comment, and the cast limits the text to 255 characters of UTF8.
    EXPECT_EQ(cat_->TableQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NULL\r\n  AND RDB$SYSTEM_FLAG = 0\r\n"
              "  AND TRIM(TRAILING FROM RDB$RELATION_NAME) CONTAINING "
              "CAST(? /* VARNEL_NAME_FILTER */  AS VARCHAR(255) CHARACTER SET UTF8)\r\n"
              "ORDER BY RDB$RELATION_NAME ASC\r\n");
    EXPECT_EQ(cat_->TableQuery.ParamNames(), (TIB_StringList{"VARNEL_NAME_FILTER"}));
    // With the NONE character set the condition has no CHARACTER SET clause and uses the named
    // marker instead.
    EXPECT_EQ(TNameFilter::Condition("RDB$PROCEDURE_NAME", "NONE"),
              "TRIM(TRAILING FROM RDB$PROCEDURE_NAME) CONTAINING CAST(:VARNEL_NAME_FILTER AS VARCHAR(255))");

    // A re-assembly (system data shown, another order) keeps the filter.
    settings_.SetBool(Setting::Settings_SystemData, true);
    // Both the system-data switch and a new ordering rebuild the SQL, and the condition must be
    // put back each time.
    cat_->SystemDataCheckBoxClick();
    cat_->TableQuery.SetOrderingItemNo(-1);
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"ORDERS"}));
    EXPECT_NE(cat_->TableQuery.ServerSQL().find("CONTAINING"), std::string::npos);
    // Closed and opened again (a reconnect): the same filter.
    conn_->Disconnect();
    conn_->Connect();
    cat_->TableQuery.Open();
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"ORDERS"}));
}

TEST_F(NameFilterTest, OpenListStartsAtItsFirstRowAndDetailsFollow)
{
    TNameFilter filter(cat_->TableQuery, "RDB$RELATION_NAME");
    cat_->OpenBrowseQueries();
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("ORDERS")}));
    // "o" matches all five tables ignoring case, so keeping the row number would have left ORDERS
    // at row 4. Row 1 shows that the list starts over, and the details follow CUSTOMERS.
    filter.SetText("o");
    EXPECT_EQ(cat_->TableQuery.RowNum(), 1);
    EXPECT_EQ(cat_->TableQuery.FieldByName("RDB$RELATION_NAME").AsString(), "CUSTOMERS");
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME").front(), "CUST_ID");
    filter.SetText("doc");
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), (Rows{"ID", "LABEL"}));
    // With no rows at all, Bof and Eof hold together and the detail list is empty.
    filter.SetText("nothing like it");
    EXPECT_TRUE(cat_->TableQuery.Bof() && cat_->TableQuery.Eof());
    EXPECT_TRUE(Walk(cat_->FieldQuery, "RDB$FIELD_NAME").empty());
    // Whatever refresh action the filter uses for its own refresh is restored after each SetText.
    EXPECT_EQ(cat_->TableQuery.RefreshAction(), TIB_RefreshAction::raKeepRowNum) << "put back";
}

TEST_F(NameFilterTest, ProceduresKeepTheirPackageFilter)
{
    TNameFilter filter(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME");
    // The underscore is plain text for CONTAINING, so "p_o" matches both procedures.
    filter.SetText("p_o");
    cat_->ProcedureQuery.Open();
    EXPECT_EQ(Walk(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME"), (Rows{"P_ORDERS", "P_OUT"}));
    EXPECT_NE(cat_->ProcedureQuery.ServerSQL().find("RDB$PACKAGE_NAME IS NULL"), std::string::npos);
}

TEST_F(NameFilterTest, TooLongATextIsRefusedAndChangesNothing)
{
    TNameFilter filter(cat_->TableQuery, "RDB$RELATION_NAME");
    cat_->TableQuery.Open();
    // A known good text goes first, so the refused text can be seen to leave it in place.
    filter.SetText("ORD");
    // 255 characters of two bytes each fit; one more does not.
    std::string longest;
    // The limit counts characters, not bytes: twice MaxLength bytes are accepted here.
    for (std::size_t i = 0; i < TNameFilter::MaxLength; ++i)
        longest += "\xc3\xa9";
    EXPECT_NO_THROW(filter.SetText(longest));
    EXPECT_TRUE(Walk(cat_->TableQuery, "RDB$RELATION_NAME").empty());
    filter.SetText("ORD");
    // One character over raises EIB_Error before anything changes: the text stays ORD and the list
    // still shows ORDERS.
    EXPECT_THROW(filter.SetText(longest + "x"), EIB_Error);
    EXPECT_EQ(filter.Text(), "ORD");
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"ORDERS"}));
}

TEST_F(NameFilterTest, GoingPutsTheHandlersBack)
{
    bool before = false;
    // Set before the filter exists, so the filter must chain to this handler rather than replace
    // it.
    cat_->TableQuery.BeforeExecute = [&](TIB_Statement&) { before = true; };
    {
        TNameFilter filter(cat_->TableQuery, "RDB$RELATION_NAME");
        filter.SetText("ORD");
        cat_->TableQuery.Open();
        EXPECT_TRUE(before) << "the list's own handler still runs";
        EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"ORDERS"}));
    }
    // Once the filter is gone, the rebuilt SQL lists all five tables and keeps the system filter,
    // so the filter's condition no longer enters the statement.
    cat_->TableQuery.InvalidateSQL();
    cat_->TableQuery.Refresh();
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME").size(), 5u);
    EXPECT_NE(cat_->TableQuery.ServerSQL().find("RDB$SYSTEM_FLAG = 0"), std::string::npos);
    // Cleared before the local flag leaves scope, because the handler refers to it and the query
    // outlives this test body.
    cat_->TableQuery.BeforeExecute = nullptr;
}

// Names in other scripts: CONTAINING ignores their case too.
class NameFilterUnicodeTest : public CatalogueTest {
protected:
    // A fixture database built from the unicode schema and its descriptions, with UTF8 names.
    NameFilterUnicodeTest()
        : CatalogueTest({.schema = "unicode.sql",
                         .descriptions = "unicode_descriptions.sql",
                         .names = varnel::test::Charset::UTF8})
    {
    }
};

// A pending edit that cannot be posted (on-disk structure 12 refuses a
// character beyond U+FFFF) keeps the list as it was: the filter is not
// applied, and the same text can be tried again once the edit is gone.
TEST_F(NameFilterUnicodeTest, FilterThatCannotPostThePendingEditIsNotApplied)
{
    // On structure 13 or later the edit would post, so the refusal cannot occur.
    if (conn_->Characteristics().ODSMajorVersion >= 13)
        GTEST_SKIP() << "the structure stores any character";
    TNameFilter tables(cat_->TableQuery, "RDB$RELATION_NAME");
    cat_->TableQuery.Open();
    cat_->TableQuery.Edit();
    cat_->TableQuery.FieldByName("RDB$DESCRIPTION").SetAsString("box \xf0\x9f\x93\xa6");
    // SetText must first post the pending edit. The post fails, the exception propagates, and the
    // filter text stays empty.
    EXPECT_THROW(tables.SetText("plain"), EIB_DatasetError);
    EXPECT_EQ(tables.Text(), "");
    EXPECT_EQ(cat_->TableQuery.State(), TIB_DatasetState::dssEdit) << "the edit stays pending";
    // With the edit cancelled, the same text now applies.
    cat_->TableQuery.Cancel();
    tables.SetText("plain");
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"PLAIN_TABLE"}));
}

TEST_F(NameFilterUnicodeTest, CyrillicAndGreekIgnoreCase)
{
    TNameFilter tables(cat_->TableQuery, "RDB$RELATION_NAME");
    // Each list has its own filter; setting one leaves the other list alone.
    TNameFilter views(cat_->ViewQuery, "RDB$RELATION_NAME");
    cat_->OpenBrowseQueries();
    // Mixed-case Cyrillic text finds the table.
    tables.SetText("кНИГ");
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"Книги"}));
    views.SetText("ОБЗ");
    EXPECT_EQ(Walk(cat_->ViewQuery, "RDB$RELATION_NAME"), (Rows{"Обзор"}));
    tables.SetText("plain");
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), (Rows{"PLAIN_TABLE"}));
}

} // namespace
