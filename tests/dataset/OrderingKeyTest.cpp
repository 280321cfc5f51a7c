// Ordering items and links, OnOrderingChanged, and the key columns.
#include "DatasetTestUtil.h"

namespace varnel::dstest {
namespace {

class Ordering : public DatasetTest {};

// Builds the non-system relation list. It has the relation name as its key, the items from
// kTableItems, and a link that maps the RDB$RELATION_NAME column to item 1, which
// ColumnOrderingItemNo reports.
std::unique_ptr<TIB_Query> TableList(DatasetTest& t, std::function<std::unique_ptr<TIB_Query>(const TIB_StringList&)> make)
{
    auto q = make(kTableSQL);
    q->SetKeyLinks({"RDB$RELATIONS.RDB$RELATION_NAME"});
    q->SetOrderingItems(kTableItems);
    q->SetOrderingLinks({"RDB$RELATION_NAME=1"});
    // The condition is added through OnPrepareSQL, so the re-prepare after an ordering change
    // keeps it.
    q->OnPrepareSQL = [](TIB_Dataset& d) { d.WhereConditions().push_back("RDB$SYSTEM_FLAG = 0"); };
    return q;
}

TEST_F(Ordering, ChangeWhileOpenRefreshesKeepingRowNumber)
{
    auto q = TableList(*this, [&](const TIB_StringList& s) { return Query(s, "TableQuery"); });
    int changed = 0, prepares = 0, orderingNotices = 0;
    // Set before the handlers are attached, so this first change is not counted.
    q->SetOrderingItemNo(1);
    q->OnOrderingChanged = [&](TIB_Dataset&) { ++changed; };
    q->AfterPrepare = [&](TIB_Statement&) { ++prepares; };
    TIB_DataSource ds;
    ds.SetDataset(q.get());
    TIB_DataLink link;
    link.OnOrderingChanged = [&](TIB_DataLink&) { ++orderingNotices; };
    link.SetDataSource(&ds);
    q->Open();
    // Open prepares the query, and that prepare fires OnOrderingChanged once.
    EXPECT_EQ(changed, 1) << "a successful prepare fires it";
    // Ascending, the second row is EMPTY_DOC.
    q->MoveBy(1);
    EXPECT_EQ(q->FieldByName("RDB$RELATION_NAME").AsString(), "EMPTY_DOC");
    changed = prepares = 0;

    q->SetOrderingItemNo(1);
    EXPECT_EQ(changed, 0) << "the same value does nothing";
    EXPECT_EQ(prepares, 0);

    // -1 selects item 1 descending. While open, the query re-prepares once and refreshes; the
    // dataset handler and the data link each hear of it once. Row number 2 is kept, which in
    // descending order is ORDERS.
    q->SetOrderingItemNo(-1);
    EXPECT_EQ(changed, 1) << "once per change, not once more for its prepare";
    EXPECT_EQ(prepares, 1);
    EXPECT_EQ(orderingNotices, 1);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->RowNum(), 2) << "the row number is kept";
    EXPECT_EQ(q->FieldByName("RDB$RELATION_NAME").AsString(), "ORDERS");
    EXPECT_EQ(q->OrderingLink(), std::optional<std::string>("RDB$RELATION_NAME"));
    EXPECT_EQ(q->ColumnOrderingItemNo(q->FieldByName("RDB$RELATION_NAME")), 1);
    EXPECT_EQ(q->ColumnOrderingItemNo(q->FieldByName("RDB$DESCRIPTION")), -1);
    // The text of -1 is item 1 with DESC. Item 2 does not exist, so its text is empty.
    EXPECT_EQ(q->OrderingItemText(-1), "RDB$RELATION_NAME DESC");
    EXPECT_EQ(q->OrderingItemText(2), "");
}

// When the query is closed, a change only marks the SQL stale; the prepare waits for Open.
TEST_F(Ordering, ChangeWhileClosedOnlyInvalidates)
{
    auto q = TableList(*this, [&](const TIB_StringList& s) { return Query(s, "TableQuery"); });
    q->SetOrderingItemNo(1);
    q->Prepare();
    int changed = 0, prepares = 0;
    q->OnOrderingChanged = [&](TIB_Dataset&) { ++changed; };
    q->AfterPrepare = [&](TIB_Statement&) { ++prepares; };
    q->SetOrderingItemNo(-1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(prepares, 0);
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->SQLIsCurrent());
    q->Open();
    EXPECT_EQ(prepares, 1);
    // The last 33 characters: "ORDER BY RDB$RELATION_NAME" (26), " DESC" (5) and CRLF (2).
    EXPECT_EQ(q->ServerSQL().substr(q->ServerSQL().size() - 33), "ORDER BY RDB$RELATION_NAME DESC\r\n");
    EXPECT_EQ(q->FieldByName("RDB$RELATION_NAME").AsString(), "odd names");
}

// The only item is 1, named BYID. Item 0 keeps the statement's own ORDER BY. -1 asks for a
// descending text item 1 lacks, so nothing changes. 1 replaces the clause with the item, in
// ascending order.
TEST_F(Ordering, ItemZeroAndMissingItemsKeepTheDesignedOrder)
{
    auto q = Query({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "WHERE RDB$SYSTEM_FLAG = 0",
                    "ORDER BY RDB$RELATION_NAME DESC"});
    q->SetOrderingItems({"BYID=RDB$RELATION_ID"});
    q->Prepare();
    EXPECT_EQ(q->ServerSQL(), JoinLines({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "WHERE RDB$SYSTEM_FLAG = 0",
                                         "ORDER BY RDB$RELATION_NAME DESC"}));
    q->SetOrderingItemNo(-1); // item 1 has no descending text
    q->Prepare();
    EXPECT_EQ(q->ServerSQL(), JoinLines({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "WHERE RDB$SYSTEM_FLAG = 0",
                                         "ORDER BY RDB$RELATION_NAME DESC"}));
    q->SetOrderingItemNo(1);
    q->Prepare();
    EXPECT_EQ(q->ServerSQL(), JoinLines({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "WHERE RDB$SYSTEM_FLAG = 0",
                                         "ORDER BY RDB$RELATION_ID ASC"}));
}

class Keys : public DatasetTest {};

// The primary key is selected, so it becomes the key and the SQL is left as written.
TEST_F(Keys, PrimaryKeyDefinesTheKey)
{
    auto q = Query({"SELECT CUST_ID, NAME FROM CUSTOMERS"});
    q->SetKeyLinksAutoDefine(true);
    q->Prepare();
    EXPECT_EQ(q->EffectiveKeyLinks(), TIB_StringList{"CUSTOMERS.CUST_ID"});
    EXPECT_EQ(q->ServerSQL(), "SELECT CUST_ID, NAME FROM CUSTOMERS\r\n");
    ASSERT_EQ(q->KeyColumns().size(), 1u);
    EXPECT_EQ(q->KeyColumns()[0]->FieldName(), "CUST_ID");
}

// When the primary key is not in the select list, RDB$DB_KEY is added as a continuation line and
// becomes the key column.
TEST_F(Keys, DbKeyWhenThePrimaryKeyIsNotSelectedOrMissing)
{
    auto q = Query({"SELECT NAME", "FROM CUSTOMERS"});
    q->SetKeyLinksAutoDefine(true);
    q->Prepare();
    EXPECT_EQ(q->EffectiveKeyLinks(), TIB_StringList{"CUSTOMERS.RDB$DB_KEY"});
    EXPECT_EQ(q->ServerSQL(), JoinLines({"SELECT NAME", "     , CUSTOMERS.RDB$DB_KEY", "FROM CUSTOMERS"}));
    ASSERT_EQ(q->KeyColumns().size(), 1u);
    EXPECT_EQ(q->KeyColumns()[0]->SQLName(), "RDB$DB_KEY");

    // No primary key; "*" becomes the relation's columns; an alias is used.
    auto e = Query({"SELECT * FROM EMPTY_DOC d"});
    e->SetKeyLinksAutoDefine(true);
    e->Prepare();
    // The * is qualified with the alias d, and the DB_KEY is added through the same alias.
    EXPECT_EQ(e->ServerSQL(), JoinLines({"SELECT d.*", "     , d.RDB$DB_KEY", "FROM EMPTY_DOC d"}));
    EXPECT_EQ(e->FieldCount(), 3);

    // Joins, aggregates and explicit links define nothing.
    auto j = Query({"SELECT o.ORDER_ID, c.NAME FROM ORDERS o JOIN CUSTOMERS c ON c.CUST_ID = o.CUST_ID"});
    j->SetKeyLinksAutoDefine(true);
    j->Prepare();
    EXPECT_TRUE(j->EffectiveKeyLinks().empty());
    auto a = Query({"SELECT COUNT(*) FROM ORDERS"});
    a->SetKeyLinksAutoDefine(true);
    a->Prepare();
    EXPECT_TRUE(a->EffectiveKeyLinks().empty());
    auto k = Query({"SELECT NAME FROM CUSTOMERS"});
    k->SetKeyLinks({"CUSTOMERS.NAME"});
    k->Prepare();
    EXPECT_EQ(k->EffectiveKeyLinks(), TIB_StringList{"CUSTOMERS.NAME"});
    EXPECT_EQ(k->ServerSQL(), "SELECT NAME FROM CUSTOMERS\r\n");
}

// The key defined from the select list: quoted text and comments hold no
// DISTINCT, aggregate, key column or second relation; a key column written
// as a quoted identifier counts. Each text is prepared by the server.
struct KeyCase {
    std::string name;
    std::string sql;
    // The expected key. Empty means no key is defined.
    TIB_StringList keyLinks;
};

class KeyDefinition : public DatasetTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyDefinition, DefinesTheKeyFromTheSelectList)
{
    const KeyCase& c = GetParam();
    auto q = Query({c.sql});
    q->SetKeyLinksAutoDefine(true);
    q->Prepare();
    EXPECT_EQ(q->EffectiveKeyLinks(), c.keyLinks);
}

// DISTINCT, COUNT, the key column name and a second relation count only outside literals and
// comments. A quoted alias named DISTINCT does not stop the key, and a key column that appears
// only inside a literal falls back to DB_KEY.
const KeyCase kKeyCases[] = {
    {"primary_key_selected", "SELECT CUST_ID, NAME FROM CUSTOMERS", {"CUSTOMERS.CUST_ID"}},
    {"primary_key_quoted", "SELECT \"CUST_ID\", NAME FROM CUSTOMERS", {"CUSTOMERS.CUST_ID"}},
    {"distinct", "SELECT DISTINCT NAME FROM CUSTOMERS", {}},
    {"distinct_as_quoted_alias", "SELECT CUST_ID, NAME AS \"DISTINCT\" FROM CUSTOMERS", {"CUSTOMERS.CUST_ID"}},
    {"distinct_in_comment", "SELECT /* DISTINCT */ CUST_ID FROM CUSTOMERS", {"CUSTOMERS.CUST_ID"}},
    {"aggregate_in_literal", "SELECT CUST_ID, 'COUNT(*)' AS K FROM CUSTOMERS", {"CUSTOMERS.CUST_ID"}},
    {"key_column_only_in_literal", "SELECT NAME, 'CUST_ID' AS K FROM CUSTOMERS", {"CUSTOMERS.RDB$DB_KEY"}},
    {"second_relation_in_comment", "SELECT CUST_ID FROM CUSTOMERS -- , ORDERS\r\n", {"CUSTOMERS.CUST_ID"}},
    {"alias_after_comment", "SELECT NAME FROM CUSTOMERS /* all */ C", {"CUSTOMERS.RDB$DB_KEY"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyDefinition, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return info.param.name; });

// LOOSE has no primary key, so the rows are keyed by DB_KEY. After Refresh, raKeepDataPos finds
// the current row again by that key, so B is still 'two'.
TEST_F(Keys, DbKeyKeyedRowsLocateByKeyAfterRefresh)
{
    MakeNumbers(5);
    Exec("CREATE TABLE LOOSE (A INTEGER, B VARCHAR(5))");
    Exec("INSERT INTO LOOSE VALUES (1, 'one')");
    Exec("INSERT INTO LOOSE VALUES (2, 'two')");
    auto q = Query({"SELECT A, B FROM LOOSE ORDER BY A"});
    q->SetKeyLinksAutoDefine(true);
    q->SetRefreshAction(TIB_RefreshAction::raKeepDataPos);
    q->Open();
    q->Next();
    q->Refresh();
    EXPECT_EQ(q->FieldByName("B").AsString(), "two");
}

} // namespace
} // namespace varnel::dstest
