// The twelve catalogue queries on the fixture databases: their wiring,
// the server texts byte for byte, the rows of every list, the system-data
// filter and its toggle, and the packaged routines left out.
#include "CatalogueTestUtil.h"

#include "settings/DocSettings.h"

#include <algorithm>

namespace varnel::cattest {
namespace {

using Rows = std::vector<std::string>;

// The user tables in the order the ascending list must show them. The order is byte-wise: the
// apostrophe sorts before 'R', so "O'Reilly" precedes "ORDERS", and the lower-case "odd names"
// comes after every capital.
const Rows kUserTables = {"CUSTOMERS", "EMPTY_DOC", "O'Reilly", "ORDERS", "odd names"};
const Rows kViews = {"V_CUSTOMER_CREDIT", "V_ORDERS_CUST"};
const Rows kProcedures = {"P_NOTHING", "P_ORDERS", "P_OUT"};

// Counts occurrences of what in text. Each search restarts one byte past the last hit, so
// overlapping hits count: Count("aaa", "aa") is 2. The tests below use it to count how many times
// "RDB$SYSTEM_FLAG" appears in an assembled SQL text.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Every query and data source by name, and the links between them.
TEST(CatalogueWiring, NamesSourcesAndLinks)
{
    // Nothing here connects to a database; the test only reads the wiring the catalogue sets up
    // when it is constructed.
    auto session = TIB_Session::Default();
    TIB_Connection c(session);
    TIB_Transaction t(session);
    // The transaction is bound to the same connection that the catalogue is given, so every query
    // must report both objects.
    t.SetIB_Connection(&c);
    SettingsValues settings;
    TCatalogue cat(c, t, settings);

    const std::vector<std::string> queries = {"TableQuery",       "FieldQuery",           "ViewQuery",
                                              "ViewFieldQuery",   "ProcedureQuery",       "ParameterQuery",
                                              "TableExportQuery", "FieldExportQuery",     "ViewExportQuery",
                                              "ViewFieldExportQuery", "ProcedureExportQuery", "ParamsExportQuery"};
    // The comparison is by position, so Queries() must return the twelve queries in exactly the
    // order of the names listed above.
    auto all = cat.Queries();
    for (size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(all[i]->Name(), queries[i]);
        EXPECT_EQ(cat.QueryByName(queries[i]), all[i]);
        EXPECT_EQ(all[i]->IB_Connection(), &c);
        EXPECT_EQ(all[i]->IB_Transaction(), &t);
        // Every query, browse and export alike, must fetch whole rows.
        EXPECT_TRUE(all[i]->FetchWholeRows());
    }
    EXPECT_EQ(cat.QueryByName("NoQuery"), nullptr);

    // One row per data source. For a source that feeds a detail query, it names that detail and
    // the links the detail must carry back to it.
    struct Link {
        const char* source;
        TIB_Query* dataset;
        TIB_Query* detail; // null: no detail
        // Each link reads "detail column=master table.column". The table list's link is
        // unqualified, while the view and export field links use the rf alias; the server texts
        // later show this as "WHERE RDB$RELATION_NAME=?" versus "WHERE rf.RDB$RELATION_NAME=?".
        TIB_StringList masterLinks;
    };
    const std::vector<Link> links = {
        {"TableDataSource", &cat.TableQuery, &cat.FieldQuery, {"RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"}},
        {"FieldDataSource", &cat.FieldQuery, nullptr, {}},
        {"ViewDataSource", &cat.ViewQuery, &cat.ViewFieldQuery,
         {"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"}},
        {"ViewFieldDataSource", &cat.ViewFieldQuery, nullptr, {}},
        {"ProcedureDataSource", &cat.ProcedureQuery, &cat.ParameterQuery,
         {"RDB$PROCEDURE_NAME=RDB$PROCEDURES.RDB$PROCEDURE_NAME"}},
        {"ParameterDataSource", &cat.ParameterQuery, nullptr, {}},
        {"TableExportDataSource", &cat.TableExportQuery, &cat.FieldExportQuery,
         {"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"}},
        {"ViewExportDataSource", &cat.ViewExportQuery, &cat.ViewFieldExportQuery,
         {"rf.RDB$RELATION_NAME=RDB$RELATIONS.RDB$RELATION_NAME"}},
        {"ProcedureExportDataSource", &cat.ProcedureExportQuery, &cat.ParamsExportQuery,
         {"RDB$PROCEDURE_NAME=RDB$PROCEDURES.RDB$PROCEDURE_NAME"}},
    };
    for (const Link& l : links) {
        SCOPED_TRACE(l.source);
        TIB_DataSource* ds = cat.DataSourceByName(l.source);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->Dataset(), l.dataset);
        // Leaf sources such as FieldDataSource have no detail, so only their dataset is checked.
        if (l.detail) {
            EXPECT_EQ(l.detail->MasterSource(), ds);
            EXPECT_EQ(l.detail->MasterLinks(), l.masterLinks);
        }
    }
    EXPECT_EQ(cat.DataSourceByName("NoSource"), nullptr);
    // The six master lists, browse and export, must not hang off any other source.
    for (TIB_Query* q : {&cat.TableQuery, &cat.ViewQuery, &cat.ProcedureQuery, &cat.TableExportQuery,
                         &cat.ViewExportQuery, &cat.ProcedureExportQuery})
        EXPECT_EQ(q->MasterSource(), nullptr) << q->Name();
}

TEST(CatalogueWiring, DesignedProperties)
{
    auto session = TIB_Session::Default();
    TIB_Connection c(session);
    TIB_Transaction t(session);
    SettingsValues settings;
    TCatalogue cat(c, t, settings);

    // The table and view lists share one key and one ordering design. Item 1 sorts ascending; the
    // descending tests later select -1 to get the DESC half of the same ordering item.
    for (TIB_Query* q : {&cat.TableQuery, &cat.ViewQuery}) {
        EXPECT_EQ(q->KeyLinks(), TIB_StringList{"RDB$RELATIONS.RDB$RELATION_NAME"});
        EXPECT_FALSE(q->KeyLinksAutoDefine());
        EXPECT_EQ(q->OrderingItems(),
                  TIB_StringList{"RDB$RELATION_NAME=RDB$RELATION_NAME ASC; RDB$RELATION_NAME DESC"});
        EXPECT_EQ(q->OrderingLinks(), TIB_StringList{"RDB$RELATION_NAME=1"});
        EXPECT_EQ(q->OrderingItemNo(), 1);
        // DB_KEY and the description are fetched but hidden in the grid.
        EXPECT_EQ(q->FieldsDisplayWidth(), (TIB_StringList{"RDB$RELATION_NAME=142", "RDB$DESCRIPTION=84"}));
        EXPECT_EQ(q->FieldsVisible(), (TIB_StringList{"DB_KEY=FALSE", "RDB$DESCRIPTION=FALSE"}));
    }
    EXPECT_EQ(cat.TableQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$RELATION_NAME=Table", "RDB$DESCRIPTION=Table description"}));
    EXPECT_EQ(cat.ViewQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$RELATION_NAME=View", "RDB$DESCRIPTION=View description"}));

    // Field rows are keyed by field name and relation name together, because a field name alone
    // repeats across tables.
    EXPECT_EQ(cat.FieldQuery.KeyLinks(),
              (TIB_StringList{"RDB$RELATION_FIELDS.RDB$FIELD_NAME", "RDB$RELATION_FIELDS.RDB$RELATION_NAME"}));
    // RDB$TYPE_NAME is filled from the per-connection cache of RDB$TYPES.
    EXPECT_EQ(cat.FieldQuery.CalculatedFields(),
              (TIB_StringList{"FIELD_TYPE=VARCHAR(30)", "MANDATORY=VARCHAR(5)", "RDB$TYPE_NAME=CHAR(31)"}));
    EXPECT_EQ(cat.FieldQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$FIELD_NAME=Field", "RDB$DESCRIPTION=Field description", "FIELD_TYPE=Type",
                              "MANDATORY=NOT NULL"}));
    EXPECT_EQ(cat.FieldQuery.FieldsDisplayWidth(), (TIB_StringList{"RDB$FIELD_NAME=120", "RDB$DESCRIPTION=116"}));
    EXPECT_EQ(cat.FieldQuery.FieldsAlignment(), TIB_StringList{"MANDATORY=CENTER"});

    // The view field list reuses the field list's composite key but has no calculated columns, so
    // no type text is computed for it.
    EXPECT_EQ(cat.ViewFieldQuery.KeyLinks(), cat.FieldQuery.KeyLinks());
    EXPECT_EQ(cat.ViewFieldQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$FIELD_NAME=Field", "RDB$DESCRIPTION=Field description", "BASE_TABLE=Base table",
                              "RDB$BASE_FIELD=Base field"}));
    EXPECT_EQ(cat.ViewFieldQuery.FieldsDisplayWidth(), (TIB_StringList{"RDB$FIELD_NAME=259", "BASE_TABLE=149"}));
    EXPECT_EQ(cat.ViewFieldQuery.FieldsVisible(), TIB_StringList{"RDB$RELATION_NAME=FALSE"});
    EXPECT_TRUE(cat.ViewFieldQuery.CalculatedFields().empty());

    // The procedure ordering text is compared literally, so its spacing matters even though the
    // served SQL still reads "ORDER BY RDB$PROCEDURE_NAME ASC".
    EXPECT_EQ(cat.ProcedureQuery.KeyLinks(), TIB_StringList{"RDB$PROCEDURE_NAME"});
    EXPECT_FALSE(cat.ProcedureQuery.KeyLinksAutoDefine());
    EXPECT_EQ(cat.ProcedureQuery.OrderingItems(),
              TIB_StringList{"RDB$PROCEDURE_NAME=RDB$PROCEDURE_NAME;RDB$PROCEDURE_NAME DESC"});
    EXPECT_EQ(cat.ProcedureQuery.OrderingLinks(), TIB_StringList{"RDB$PROCEDURE_NAME=1"});
    EXPECT_EQ(cat.ProcedureQuery.OrderingItemNo(), 1);
    EXPECT_EQ(cat.ProcedureQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$PROCEDURE_NAME=Procedure name", "RDB$DESCRIPTION=Procedure description"}));
    EXPECT_EQ(cat.ProcedureQuery.FieldsDisplayWidth(),
              (TIB_StringList{"RDB$PROCEDURE_NAME=178", "RDB$DESCRIPTION=48"}));
    EXPECT_EQ(cat.ProcedureQuery.FieldsVisible(), TIB_StringList{"RDB$DESCRIPTION=FALSE"});

    // A parameter is identified by its procedure and its own name. The type, In/Out and cached
    // type-name columns are calculated on the client.
    EXPECT_EQ(cat.ParameterQuery.KeyLinks(), (TIB_StringList{"RDB$PROCEDURE_NAME", "RDB$PARAMETER_NAME"}));
    EXPECT_FALSE(cat.ParameterQuery.KeyLinksAutoDefine());
    EXPECT_EQ(cat.ParameterQuery.CalculatedFields(),
              (TIB_StringList{"INOUT=VARCHAR(20)", "FIELD_TYPE=VARCHAR(30)", "RDB$TYPE_NAME=CHAR(31)"}));
    EXPECT_EQ(cat.ParameterQuery.FieldsDisplayLabel(),
              (TIB_StringList{"RDB$PARAMETER_NAME=Parameter", "INOUT=In/Out", "FIELD_TYPE=Type"}));
    EXPECT_EQ(cat.ParameterQuery.FieldsVisible(),
              (TIB_StringList{"RDB$PARAMETER_TYPE=FALSE", "RDB$DESCRIPTION=FALSE", "RDB$PROCEDURE_NAME=FALSE"}));

    // Export queries: read only, their own ORDER BY, no keys or orderings.
    for (TIB_Query* q : {&cat.TableExportQuery, &cat.FieldExportQuery, &cat.ViewExportQuery,
                         &cat.ViewFieldExportQuery, &cat.ProcedureExportQuery, &cat.ParamsExportQuery}) {
        // An empty EditSQL makes each export query read only. The exports also carry neither key
        // links nor client orderings; their own ORDER BY lines decide the row order.
        EXPECT_TRUE(q->EditSQL().empty()) << q->Name();
        EXPECT_TRUE(q->KeyLinks().empty()) << q->Name();
        EXPECT_TRUE(q->OrderingItems().empty()) << q->Name();
    }
    // Only the three master exports are required to have automatic key definition switched off.
    for (TIB_Query* q : {&cat.TableExportQuery, &cat.ViewExportQuery, &cat.ProcedureExportQuery})
        EXPECT_FALSE(q->KeyLinksAutoDefine()) << q->Name();
    // The export details share their browse twins' SQL text. Only the link wording differs, as the
    // server texts further down show.
    EXPECT_EQ(cat.FieldExportQuery.SQL(), cat.FieldQuery.SQL());
    EXPECT_EQ(cat.ParamsExportQuery.SQL(), cat.ParameterQuery.SQL());
    // The calculated field list is compared byte for byte, exactly as written here, including the
    // space-separated form of the first two entries.
    EXPECT_EQ(cat.FieldExportQuery.CalculatedFields(),
              (TIB_StringList{"FIELD_TYPE VARCHAR(30)", "MANDATORY VARCHAR(5)", "RDB$TYPE_NAME=CHAR(31)"}));
    EXPECT_EQ(cat.ViewFieldExportQuery.CalculatedFields(),
              (TIB_StringList{"FIELD_TYPE VARCHAR(30)", "MANDATORY VARCHAR(5)"}));
    // ViewFieldExportQuery has no calculate handler, so its FIELD_TYPE stays null; the row test
    // below expects exactly that.
    EXPECT_FALSE(cat.ViewFieldExportQuery.OnCalculateField);
    EXPECT_EQ(cat.ParamsExportQuery.CalculatedFields(), cat.ParameterQuery.CalculatedFields());
}

// Fixture databases in both default character sets.
struct CharsetCase {
    const char* name;
    varnel::test::Charset charset;
    int bytesPerChar;
};

// Lets gtest print the case by its name rather than dumping the struct's bytes.
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class CatalogueRows : public CatalogueTest, public ::testing::WithParamInterface<CharsetCase> {
protected:
    // GetParam is already available in the constructor, so the charset reaches the CatalogueTest
    // options before the fixture database is built.
    CatalogueRows() : CatalogueTest({.charset = GetParam().charset}) {}
};

TEST_P(CatalogueRows, ObjectListsWithSystemDataHiddenAndShown)
{
    // OpenBrowseQueries must leave every browse query active. The export queries are opened one by
    // one further down.
    cat_->OpenBrowseQueries();
    for (TIB_Query* q : cat_->BrowseQueries())
        EXPECT_TRUE(q->Active()) << q->Name();
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), kUserTables);
    EXPECT_EQ(Walk(cat_->ViewQuery, "RDB$RELATION_NAME"), kViews);
    EXPECT_EQ(Walk(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME"), kProcedures);
    // Through the export queries, the same three lists must come out in the same order.
    cat_->TableExportQuery.Open();
    cat_->ViewExportQuery.Open();
    cat_->ProcedureExportQuery.Open();
    EXPECT_EQ(Walk(cat_->TableExportQuery, "RDB$RELATION_NAME"), kUserTables);
    EXPECT_EQ(Walk(cat_->ViewExportQuery, "RDB$RELATION_NAME"), kViews);
    EXPECT_EQ(Walk(cat_->ProcedureExportQuery, "RDB$PROCEDURE_NAME"), kProcedures);
    // The export queries are closed before the filter is toggled, so the second pass below reopens
    // them with the new SQL.
    cat_->CloseExportQueries();

    // The setting must change before the click handler runs, because the handler only reacts to
    // the stored value.
    settings_.SetBool(Setting::Settings_SystemData, true);
    cat_->SystemDataCheckBoxClick();
    // Value returns text, so the row count is compared as a string. The count covers every
    // non-view relation, system ones included.
    const std::string allTables = Value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL");
    for (TIB_Query* q : {&cat_->TableQuery, &cat_->TableExportQuery}) {
        q->Open();
        Rows shown = Walk(*q, "RDB$RELATION_NAME");
        EXPECT_EQ(std::to_string(shown.size()), allTables) << q->Name();
        // A system table such as RDB$RELATIONS must now appear, and std::is_sorted checks the
        // byte-wise ascending order across the mixed names.
        EXPECT_NE(std::find(shown.begin(), shown.end(), "RDB$RELATIONS"), shown.end()) << q->Name();
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << q->Name();
    }
    // The view list is never filtered on the system flag, so turning system data on leaves exactly
    // the two user views.
    cat_->ViewQuery.Refresh();
    EXPECT_EQ(Walk(cat_->ViewQuery, "RDB$RELATION_NAME"), kViews);
    cat_->ViewExportQuery.Open();
    EXPECT_EQ(Walk(cat_->ViewExportQuery, "RDB$RELATION_NAME"), kViews);
    // The procedure list is filtered only on package name, so the toggle does not change it.
    EXPECT_EQ(Walk(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME"), kProcedures);
}

TEST_P(CatalogueRows, FieldListsFollowTheirTableInFieldOrder)
{
    // After opening, the first table, CUSTOMERS, is current, and the field list follows it ordered
    // by RDB$FIELD_POSITION.
    cat_->OpenBrowseQueries();
    // The first table is current; its fields in declaration order.
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"),
              (Rows{"CUST_ID", "NAME", "CITY", "CREDIT", "DISCOUNT", "RATING", "BALANCE", "SCORE", "RATIO", "SINCE",
                    "CALL_TIME", "UPDATED_AT", "NOTES", "PHOTO", "ACTIVE", "EMAIL", "NAME_UTF"}));
    // Locate moves the master row; the detail must re-read its fields from the new link value
    // without being reopened.
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("odd names")}));
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), (Rows{"lower", "with blank", "it's", "say \"hi\""}));
    // Every detail row carries the master's name, which shows the link parameter received the
    // lower-case name with its blank intact.
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$RELATION_NAME"), Rows(4, "odd names"));
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$DESCRIPTION"),
              (Rows{"lower case name", "name with a blank", "name with an apostrophe", "name with double quotes"}));
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("O'Reilly")}));
    // The apostrophe travels as a parameter value rather than as SQL text, so "O'Reilly" yields
    // its single field.
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), Rows{"ID"});

    // The export pair the same way, walked master row by master row.
    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    std::vector<std::pair<std::string, size_t>> counts;
    // For each table row in turn, record how many fields the export detail holds for it. For
    // example, CUSTOMERS gives 17, matching the 17 names checked at the top of this test.
    for (cat_->TableExportQuery.First(); !cat_->TableExportQuery.Eof(); cat_->TableExportQuery.Next())
        counts.emplace_back(cat_->TableExportQuery.FieldByName("RDB$RELATION_NAME").AsString(),
                            Walk(cat_->FieldExportQuery, "RDB$FIELD_NAME").size());
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, size_t>>{
                          {"CUSTOMERS", 17}, {"EMPTY_DOC", 2}, {"O'Reilly", 1}, {"ORDERS", 4}, {"odd names", 4}}));
}

TEST_P(CatalogueRows, ViewColumnsWithBaseTablesAndAComputedColumn)
{
    cat_->OpenBrowseQueries();
    TIB_Query& vf = cat_->ViewFieldQuery;
    // DOUBLE_CREDIT has no base column. The LEFT JOIN to RDB$VIEW_RELATIONS finds no context for
    // it, so BASE_TABLE and RDB$BASE_FIELD read "<null>".
    EXPECT_EQ(Walk(vf, "RDB$FIELD_NAME"), (Rows{"CUST_ID", "NAME", "DOUBLE_CREDIT"}));
    EXPECT_EQ(Walk(vf, "BASE_TABLE"), (Rows{"CUSTOMERS", "CUSTOMERS", "<null>"}));
    EXPECT_EQ(Walk(vf, "RDB$BASE_FIELD"), (Rows{"CUST_ID", "NAME", "<null>"}));
    EXPECT_EQ(Walk(vf, "RDB$DESCRIPTION"), (Rows{"<null>", "<null>", "Computed: CREDIT * 2"}));
    // The second view joins two tables. Its NAME column resolves to CUSTOMERS through the view
    // context, while the other two resolve to ORDERS.
    cat_->ViewQuery.Next();
    EXPECT_EQ(Walk(vf, "RDB$FIELD_NAME"), (Rows{"ORDER_ID", "AMOUNT", "NAME"}));
    EXPECT_EQ(Walk(vf, "BASE_TABLE"), (Rows{"ORDERS", "ORDERS", "CUSTOMERS"}));
    EXPECT_EQ(Walk(vf, "RDB$BASE_FIELD"), (Rows{"ORDER_ID", "AMOUNT", "NAME"}));

    cat_->ViewExportQuery.Open();
    cat_->ViewFieldExportQuery.Open();
    EXPECT_EQ(Walk(cat_->ViewFieldExportQuery, "BASE_TABLE"), (Rows{"CUSTOMERS", "CUSTOMERS", "<null>"}));
    // The export twin has no calculate handler, so its type column is null on every row.
    EXPECT_EQ(Walk(cat_->ViewFieldExportQuery, "FIELD_TYPE"), Rows(3, "<null>")) << "no handler: stays null";
    cat_->ViewExportQuery.Next();
    EXPECT_EQ(Walk(cat_->ViewFieldExportQuery, "RDB$FIELD_NAME"), (Rows{"ORDER_ID", "AMOUNT", "NAME"}));
}

// The fixture holds a standalone P_OUT and a packaged routine of the same name. The package filter
// must keep the packaged one out of both lists.
TEST_P(CatalogueRows, ParametersInputsFirstAndPackagedRoutinesLeftOut)
{
    // The fixture really holds the package routine under the same name.
    ASSERT_EQ(Value("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_OUT'"), "2");

    cat_->OpenBrowseQueries();
    TIB_Query& p = cat_->ParameterQuery;
    // P_NOTHING sorts first, and its detail is open but empty, so Eof and Bof are both true.
    ASSERT_EQ(cat_->ProcedureQuery.FieldByName("RDB$PROCEDURE_NAME").AsString(), "P_NOTHING");
    EXPECT_TRUE(p.Active());
    EXPECT_TRUE(p.Eof() && p.Bof()) << "a procedure without parameters";
    cat_->ProcedureQuery.Next();
    // ORDER BY RDB$PARAMETER_TYPE, then RDB$PARAMETER_NUMBER, puts the inputs before the outputs,
    // each group in declaration order.
    EXPECT_EQ(Walk(p, "RDB$PARAMETER_NAME"), (Rows{"CUST", "MIN_AMOUNT", "ORDER_ID", "AMOUNT"}));
    EXPECT_EQ(Walk(p, "INOUT"), (Rows{"INPUT", "INPUT", "OUTPUT", "OUTPUT"}));
    EXPECT_EQ(Walk(p, "RDB$PROCEDURE_NAME"), Rows(4, "P_ORDERS"));
    cat_->ProcedureQuery.Next();
    // Only the standalone P_OUT's two outputs appear, because the detail SQL adds "AND
    // p.RDB$PACKAGE_NAME IS NULL".
    EXPECT_EQ(Walk(p, "RDB$PARAMETER_NAME"), (Rows{"TOTAL", "LABEL"})) << "only outputs, none of the package's";
    EXPECT_EQ(Walk(p, "INOUT"), (Rows{"OUTPUT", "OUTPUT"}));
    EXPECT_EQ(Walk(p, "RDB$DESCRIPTION"), (Rows{"Number of orders", "<null>"}));
    EXPECT_EQ(cat_->ProcedureQuery.FieldByName("RDB$DESCRIPTION").AsString(), "Only output parameters");

    cat_->ProcedureExportQuery.Open();
    cat_->ParamsExportQuery.Open();
    std::vector<Rows> params;
    // Walking the export master row by row gives one parameter list per procedure; the first list
    // is empty for P_NOTHING.
    for (cat_->ProcedureExportQuery.First(); !cat_->ProcedureExportQuery.Eof(); cat_->ProcedureExportQuery.Next())
        params.push_back(Walk(cat_->ParamsExportQuery, "RDB$PARAMETER_NAME"));
    EXPECT_EQ(params, (std::vector<Rows>{{}, {"CUST", "MIN_AMOUNT", "ORDER_ID", "AMOUNT"}, {"TOTAL", "LABEL"}}));
}

TEST_P(CatalogueRows, DescendingOrderingOfTheThreeLists)
{
    // The ordering is switched before opening, so the first assembly already sorts descending.
    cat_->TableQuery.SetOrderingItemNo(-1);
    cat_->ViewQuery.SetOrderingItemNo(-1);
    cat_->ProcedureQuery.SetOrderingItemNo(-1);
    cat_->OpenBrowseQueries();
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), Rows(kUserTables.rbegin(), kUserTables.rend()));
    EXPECT_EQ(Walk(cat_->ViewQuery, "RDB$RELATION_NAME"), Rows(kViews.rbegin(), kViews.rend()));
    EXPECT_EQ(Walk(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME"), Rows(kProcedures.rbegin(), kProcedures.rend()));
    // Each detail follows the master's first row.
    cat_->TableQuery.First();
    // Descending, "odd names" is the first table, so its four fields follow.
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$RELATION_NAME"), Rows(4, "odd names"));
    cat_->ProcedureQuery.First();
    // Descending, P_OUT comes first, so its two outputs are shown.
    EXPECT_EQ(Walk(cat_->ParameterQuery, "RDB$PARAMETER_NAME"), (Rows{"TOTAL", "LABEL"}));
}

// Each charset case becomes its own test, suffixed "utf8" or "iso8859_1" by the name generator.
INSTANTIATE_TEST_SUITE_P(Charsets, CatalogueRows,
                         ::testing::Values(CharsetCase{"utf8", varnel::test::Charset::UTF8, 4},
                                           CharsetCase{"iso8859_1", varnel::test::Charset::ISO8859_1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class CatalogueServerSQL : public CatalogueTest {};

// Served texts use CRLF line ends. The system filter is an extra "  AND" line placed after the
// designed WHERE and before the ORDER BY built from the ordering item.
TEST_F(CatalogueServerSQL, TableListWithAndWithoutFilterAndDescending)
{
    cat_->TableQuery.Open();
    EXPECT_EQ(cat_->TableQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NULL\r\n  AND RDB$SYSTEM_FLAG = 0\r\nORDER BY RDB$RELATION_NAME ASC\r\n");

    // With system data on, the click reassembles the table list and only the filter line
    // disappears.
    settings_.SetBool(Setting::Settings_SystemData, true);
    cat_->SystemDataCheckBoxClick();
    EXPECT_EQ(cat_->TableQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NULL\r\nORDER BY RDB$RELATION_NAME ASC\r\n");

    // The setting is cleared without a click, but changing the ordering also reassembles. That
    // assembly reads the setting again, so the filter returns alongside DESC.
    settings_.SetBool(Setting::Settings_SystemData, false);
    cat_->TableQuery.SetOrderingItemNo(-1);
    EXPECT_EQ(cat_->TableQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NULL\r\n  AND RDB$SYSTEM_FLAG = 0\r\nORDER BY RDB$RELATION_NAME DESC\r\n");
    // SQL() keeps only the designed lines; the filter and the ORDER BY exist only in the served
    // text.
    EXPECT_EQ(cat_->TableQuery.SQL(), (TIB_StringList{"SELECT RDB$RELATION_NAME", "     , RDB$DESCRIPTION",
                                                      "FROM RDB$RELATIONS", "WHERE RDB$VIEW_BLR IS NULL"}));
}

TEST_F(CatalogueServerSQL, DetailListsWithTheirMasterLinks)
{
    cat_->OpenBrowseQueries();
    const std::string fieldHead =
        "SELECT rf.RDB$RELATION_NAME\r\n     , rf.RDB$FIELD_NAME\r\n     , rf.RDB$NULL_FLAG\r\n"
        "     , rf.RDB$DESCRIPTION\r\n     , f.RDB$NULL_FLAG AS NULL_FLAG2\r\n     , f.RDB$FIELD_TYPE\r\n"
        "     , f.RDB$FIELD_SUB_TYPE\r\n     , f.RDB$FIELD_LENGTH\r\n"
        "     , f.RDB$FIELD_PRECISION\r\n     , f.RDB$FIELD_SCALE\r\n     , f.RDB$CHARACTER_LENGTH\r\n"
        "FROM RDB$RELATION_FIELDS rf\r\n"
        "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE\r\n";
    // The master link becomes a positional parameter whose name is kept in a trailing comment,
    // MLNK_<column>_0.
    EXPECT_EQ(cat_->FieldQuery.ServerSQL(), fieldHead +
                                                "WHERE RDB$RELATION_NAME=? /* MLNK_RDB$RELATION_NAME_0 */ \r\n"
                                                "ORDER BY RDB$FIELD_POSITION ASC\r\n");
    EXPECT_EQ(cat_->FieldQuery.ParamNames(), TIB_StringList{"MLNK_RDB$RELATION_NAME_0"});

    // The view field list names the alias in its link.
    EXPECT_EQ(cat_->ViewFieldQuery.ServerSQL(),
              "SELECT rf.RDB$RELATION_NAME\r\n     , rf.RDB$FIELD_NAME\r\n"
              "     , vr.RDB$RELATION_NAME AS BASE_TABLE\r\n     , rf.RDB$BASE_FIELD\r\n     , rf.RDB$DESCRIPTION\r\n"
              "FROM RDB$RELATION_FIELDS rf\r\nLEFT JOIN RDB$VIEW_RELATIONS vr\r\n"
              "ON vr.RDB$VIEW_NAME = rf.RDB$RELATION_NAME\r\nAND rf.RDB$VIEW_CONTEXT = vr.RDB$VIEW_CONTEXT\r\n"
              "WHERE rf.RDB$RELATION_NAME=? /* MLNK_RDB$RELATION_NAME_0 */ \r\nORDER BY RDB$FIELD_POSITION ASC\r\n");
    EXPECT_EQ(cat_->ViewFieldQuery.ParamNames(), TIB_StringList{"MLNK_RDB$RELATION_NAME_0"});

    // Procedures are filtered by package name only; there is no system-flag condition here.
    EXPECT_EQ(cat_->ProcedureQuery.ServerSQL(), "SELECT RDB$PROCEDURE_NAME\r\n     , RDB$DESCRIPTION\r\n"
                                                "FROM RDB$PROCEDURES\r\nWHERE RDB$PACKAGE_NAME IS NULL\r\n"
                                                "ORDER BY RDB$PROCEDURE_NAME ASC\r\n");
    const std::string paramHead =
        "SELECT p.RDB$PARAMETER_NAME\r\n     , p.RDB$PARAMETER_TYPE\r\n     , p.RDB$DESCRIPTION\r\n"
        "     , p.RDB$PROCEDURE_NAME\r\n     , f.RDB$FIELD_TYPE\r\n     , f.RDB$FIELD_SUB_TYPE\r\n"
        "     , f.RDB$FIELD_LENGTH\r\n     , f.RDB$FIELD_PRECISION\r\n"
        "     , f.RDB$FIELD_SCALE\r\n     , f.RDB$CHARACTER_LENGTH\r\n     , f.RDB$CHARACTER_SET_ID\r\n"
        "     , f.RDB$COLLATION_ID\r\n     , p.RDB$FIELD_SOURCE\r\n     , p.RDB$PARAMETER_MECHANISM\r\n"
        "     , p.RDB$RELATION_NAME\r\n     , p.RDB$FIELD_NAME\r\n     , p.RDB$NULL_FLAG\r\n"
        "     , p.RDB$COLLATION_ID AS PARAMETER_COLLATION_ID\r\n     , p.RDB$DEFAULT_SOURCE\r\n"
        "FROM RDB$PROCEDURE_PARAMETERS p\r\n"
        "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE\r\n";
    // The package filter sits behind the master link; the ordering groups by parameter type, then
    // number.
    const std::string paramTail = "WHERE RDB$PROCEDURE_NAME=? /* MLNK_RDB$PROCEDURE_NAME_0 */ \r\n"
                                  "  AND p.RDB$PACKAGE_NAME IS NULL\r\n"
                                  "ORDER BY RDB$PARAMETER_TYPE ASC\r\n       , RDB$PARAMETER_NUMBER ASC\r\n";
    EXPECT_EQ(cat_->ParameterQuery.ServerSQL(), paramHead + paramTail);

    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    cat_->ViewExportQuery.Open();
    cat_->ProcedureExportQuery.Open();
    cat_->ParamsExportQuery.Open();
    EXPECT_EQ(cat_->TableExportQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NULL\r\n  AND RDB$SYSTEM_FLAG = 0\r\nORDER BY RDB$RELATION_NAME ASC\r\n");
    // The export field list shares fieldHead but links on the rf-qualified column, as its master
    // link is written.
    EXPECT_EQ(cat_->FieldExportQuery.ServerSQL(), fieldHead +
                                                      "WHERE rf.RDB$RELATION_NAME=? /* MLNK_RDB$RELATION_NAME_0 */ \r\n"
                                                      "ORDER BY RDB$FIELD_POSITION ASC\r\n");
    // The view export adds RDB$VIEW_SOURCE and, unlike the table export, has no system-flag line.
    EXPECT_EQ(cat_->ViewExportQuery.ServerSQL(),
              "SELECT RDB$RELATION_NAME\r\n     , RDB$DESCRIPTION\r\n     , RDB$VIEW_SOURCE\r\nFROM RDB$RELATIONS\r\n"
              "WHERE RDB$VIEW_BLR IS NOT NULL\r\nORDER BY RDB$RELATION_NAME ASC\r\n");
    EXPECT_EQ(cat_->ProcedureExportQuery.ServerSQL(),
              "SELECT RDB$PROCEDURE_NAME\r\n     , RDB$DESCRIPTION\r\n     , RDB$PROCEDURE_SOURCE\r\n"
              "FROM RDB$PROCEDURES\r\nWHERE RDB$PACKAGE_NAME IS NULL\r\nORDER BY RDB$PROCEDURE_NAME ASC\r\n");
    // The export parameter list serves exactly the same text as the browse one.
    EXPECT_EQ(cat_->ParamsExportQuery.ServerSQL(), paramHead + paramTail);
}

TEST_F(CatalogueServerSQL, SystemFilterExactlyOncePerAssemblyAndNeverOnViews)
{
    // A table query must carry the filter exactly once. A view must never carry it, once it has
    // been prepared.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Count(cat_->TableQuery.ServerSQL(), "RDB$SYSTEM_FLAG"), 1);
        // The export table list is only checked once it has been prepared by the steps below.
        if (cat_->TableExportQuery.Prepared()) {
            EXPECT_EQ(Count(cat_->TableExportQuery.ServerSQL(), "RDB$SYSTEM_FLAG"), 1);
        }
        for (TIB_Query* v : {&cat_->ViewQuery, &cat_->ViewExportQuery}) {
            if (v->Prepared()) {
                EXPECT_EQ(Count(v->ServerSQL(), "RDB$SYSTEM_FLAG"), 0) << v->Name();
            }
        }
    };
    cat_->TableQuery.Open();
    check("table list opened");
    // The where-condition list holds that single entry and nothing else.
    EXPECT_EQ(cat_->TableQuery.WhereConditions(), TIB_StringList{"RDB$SYSTEM_FLAG = 0"});
    // The view lists' assemblies add to the table queries' lists too; each
    // table query starts its own assembly from empty lists.
    cat_->ViewQuery.Open();
    cat_->ViewExportQuery.Open();
    cat_->TableExportQuery.Open();
    check("views and export tables opened");
    // Three rounds of reassembling all four lists in turn. If conditions were appended without
    // starting from empty, the count in check would rise above 1.
    for (int i = 0; i < 3; ++i) {
        cat_->TableQuery.InvalidateSQL();
        cat_->TableQuery.Refresh();
        cat_->ViewQuery.InvalidateSQL();
        cat_->ViewQuery.Refresh();
        cat_->TableExportQuery.InvalidateSQL();
        cat_->TableExportQuery.Refresh();
        cat_->ViewExportQuery.InvalidateSQL();
        cat_->ViewExportQuery.Refresh();
    }
    cat_->TableQuery.InvalidateSQL();
    cat_->TableQuery.Refresh();
    check("after repeated assemblies");
    EXPECT_EQ(cat_->TableQuery.WhereConditions(), TIB_StringList{"RDB$SYSTEM_FLAG = 0"});
    // The filtered list still shows exactly the five user tables.
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), kUserTables);
}

TEST_F(CatalogueServerSQL, ToggleRefreshesTableAndFieldListsAndMarksTheExports)
{
    // Descending order plus MoveBy(1) puts ORDERS on row 2, after "odd names".
    cat_->TableQuery.SetOrderingItemNo(-1);
    cat_->OpenBrowseQueries();
    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    cat_->TableQuery.MoveBy(1);
    ASSERT_EQ(cat_->TableQuery.FieldByName("RDB$RELATION_NAME").AsString(), "ORDERS");
    ASSERT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), (Rows{"ORDER_ID", "CUST_ID", "AMOUNT", "NOTES"}));
    // Wraps the view list's prepare handler to count its assemblies, still calling the original so
    // the view SQL is unchanged.
    int viewAssemblies = 0;
    auto viewHandler = cat_->ViewQuery.OnPrepareSQL;
    cat_->ViewQuery.OnPrepareSQL = [&](TIB_Dataset& d) {
        ++viewAssemblies;
        viewHandler(d);
    };

    settings_.SetBool(Setting::Settings_SystemData, true);
    cat_->SystemDataCheckBoxClick();
    // Same row number, now a system table; the fields follow at once.
    EXPECT_EQ(cat_->TableQuery.RowNum(), 2);
    const std::string current = cat_->TableQuery.FieldByName("RDB$RELATION_NAME").AsString();
    EXPECT_EQ(Value("SELECT RDB$SYSTEM_FLAG FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + current + "'"), "1")
        << current;
    // The field list must already hold rows for the new current table, with no reopen by the test.
    Rows fieldsOf = Walk(cat_->FieldQuery, "RDB$RELATION_NAME");
    EXPECT_FALSE(fieldsOf.empty());
    EXPECT_EQ(fieldsOf, Rows(fieldsOf.size(), current));
    // The export pair are only marked stale, not reassembled; they pick up the new SQL on their
    // next open.
    EXPECT_FALSE(cat_->TableExportQuery.SQLIsCurrent());
    EXPECT_FALSE(cat_->FieldExportQuery.SQLIsCurrent());
    EXPECT_EQ(viewAssemblies, 0) << "views are not touched";

    // Turning system data off again lands on row 2 of the user list, which is ORDERS once more.
    settings_.SetBool(Setting::Settings_SystemData, false);
    cat_->SystemDataCheckBoxClick();
    EXPECT_EQ(cat_->TableQuery.FieldByName("RDB$RELATION_NAME").AsString(), "ORDERS");
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), (Rows{"ORDER_ID", "CUST_ID", "AMOUNT", "NOTES"}));
}

TEST_F(CatalogueServerSQL, CloseExportQueriesClosesAllSixAndTheNextOpenStartsAtTheFirstRow)
{
    // All six exports are opened and moved off their first rows before closing.
    for (TIB_Query* q : {&cat_->TableExportQuery, &cat_->FieldExportQuery, &cat_->ViewExportQuery,
                         &cat_->ViewFieldExportQuery, &cat_->ProcedureExportQuery, &cat_->ParamsExportQuery})
        q->Open();
    cat_->TableExportQuery.Last();
    cat_->ProcedureExportQuery.Next();
    cat_->CloseExportQueries();
    // All twelve must be inactive, since the browse queries were never opened here.
    for (TIB_Query* q : cat_->Queries())
        EXPECT_FALSE(q->Active()) << q->Name();
    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    // Reopening starts at the first table, and the field export follows that row.
    EXPECT_EQ(cat_->TableExportQuery.FieldByName("RDB$RELATION_NAME").AsString(), "CUSTOMERS");
    EXPECT_EQ(cat_->FieldExportQuery.FieldByName("RDB$RELATION_NAME").AsString(), "CUSTOMERS");
}

// The parameter SQL of older on-disk structures: each column the structure
// lacks becomes a typed null under the same name.
struct StructureCase {
    const char* name;
    // On-disk structure version the parameter SQL is built for; 12.0 is taken as the full column
    // set.
    long odsMajor;
    long odsMinor;
    // Column names whose select line becomes a null, in select order.
    std::vector<std::string> nulls; // the columns selected as null
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class CatalogueParameterSQL : public ::testing::TestWithParam<StructureCase> {};

TEST_P(CatalogueParameterSQL, NullsForTheColumnsTheStructureLacks)
{
    // Both texts must have the same number of lines so they can be compared line by line; only the
    // lines that differ are inspected.
    const TIB_StringList modern = TCatalogue::ParameterSQL(12, 0);
    const TIB_StringList sql = TCatalogue::ParameterSQL(GetParam().odsMajor, GetParam().odsMinor);
    ASSERT_EQ(sql.size(), modern.size());
    std::vector<std::string> nulls;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == modern[i])
            continue;
        // A replaced line starts with the 7 characters "     , " (five blanks, comma, blank), so
        // CAST must begin at offset 7.
        EXPECT_EQ(sql[i].find("CAST(NULL AS "), 7u) << sql[i];
        // The column name is whatever follows the last " AS ". For example, "     , CAST(NULL AS
        // SMALLINT) AS RDB$PARAMETER_MECHANISM" yields RDB$PARAMETER_MECHANISM.
        nulls.push_back(sql[i].substr(sql[i].rfind(" AS ") + 4));
    }
    EXPECT_EQ(nulls, GetParam().nulls);
}

// 11.2 matches 12.0 exactly. Each older version loses more columns: 11.1 lacks the relation and
// field names, 11.0 also the mechanism, null flag and collation, and 10.1 the default source as
// well.
INSTANTIATE_TEST_SUITE_P(
    Structures, CatalogueParameterSQL,
    ::testing::Values(StructureCase{"firebird3", 12, 0, {}}, StructureCase{"firebird2_5", 11, 2, {}},
                      StructureCase{"firebird2_1", 11, 1, {"RDB$RELATION_NAME", "RDB$FIELD_NAME"}},
                      StructureCase{"firebird2_0",
                                    11,
                                    0,
                                    {"RDB$PARAMETER_MECHANISM", "RDB$RELATION_NAME", "RDB$FIELD_NAME",
                                     "RDB$NULL_FLAG", "PARAMETER_COLLATION_ID"}},
                      StructureCase{"firebird1_5",
                                    10,
                                    1,
                                    {"RDB$PARAMETER_MECHANISM", "RDB$RELATION_NAME", "RDB$FIELD_NAME",
                                     "RDB$NULL_FLAG", "PARAMETER_COLLATION_ID", "RDB$DEFAULT_SOURCE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The oldest text prepares and reads on a real server: the columns are
// there by name, null. It is put in place the way the catalogue does it,
// from OnPrepareSQL for one assembly; the designed SQL stays.
TEST_F(CatalogueServerSQL, OldestParameterSQLReadsNulls)
{
    // A standalone query on the fixture connection, outside the catalogue.
    TIB_Query q(conn_->SessionPtr());
    q.SetIB_Connection(conn_.get());
    q.SetIB_Transaction(tr_.get());
    // Automatic key definition is switched off, so no key is derived from the replacement text.
    q.SetKeyLinksAutoDefine(false);
    const TIB_StringList designed = TCatalogue::ParameterSQL(12, 0);
    q.SetSQL(designed);
    // The handler swaps in the oldest text and a procedure filter for this assembly only, leaving
    // SQL() as designed.
    q.OnPrepareSQL = [](TIB_Dataset& d) {
        d.SetSQL(TCatalogue::ParameterSQL(10, 1));
        d.WhereConditions().push_back("p.RDB$PROCEDURE_NAME = 'P_ORDERS'");
    };
    q.Open();
    EXPECT_NE(q.ServerSQL().find("CAST(NULL AS SMALLINT) AS RDB$PARAMETER_MECHANISM"), std::string::npos);
    EXPECT_EQ(q.SQL(), designed);
    EXPECT_EQ(Walk(q, "RDB$PARAMETER_NAME"), (Rows{"CUST", "MIN_AMOUNT", "ORDER_ID", "AMOUNT"}));
    // The second parameter, MIN_AMOUNT, still reports its real domain, because RDB$FIELD_SOURCE is
    // selected in every version's text.
    EXPECT_EQ(Walk(q, "RDB$FIELD_SOURCE")[1], "D_AMOUNT");
    for (const char* c : {"RDB$PARAMETER_MECHANISM", "RDB$RELATION_NAME", "RDB$FIELD_NAME", "RDB$NULL_FLAG",
                          "PARAMETER_COLLATION_ID", "RDB$DEFAULT_SOURCE"})
        EXPECT_EQ(Walk(q, c), Rows(4, "<null>")) << c;
    // The handler runs again on reassembly, so the null columns persist.
    q.InvalidateSQL();
    q.Refresh();
    EXPECT_EQ(Walk(q, "RDB$NULL_FLAG"), Rows(4, "<null>")) << "each assembly adapts again";
}

TEST(CatalogueClosed, ToggleWhileDisconnectedChangesNothing)
{
    auto session = TIB_Session::Default();
    TIB_Connection c(session);
    TIB_Transaction t(session);
    t.SetIB_Connection(&c);
    SettingsValues settings;
    TCatalogue cat(c, t, settings);
    // While disconnected, the click and CloseExportQueries must neither throw nor open anything,
    // and the structure is not reported as modern.
    EXPECT_NO_THROW(cat.SystemDataCheckBoxClick());
    for (TIB_Query* q : cat.Queries())
        EXPECT_FALSE(q->Active()) << q->Name();
    EXPECT_FALSE(cat.ModernStructure());
    EXPECT_NO_THROW(cat.CloseExportQueries());
}

// Dialect 1: the same lists on a database without quoted identifiers.
class CatalogueDialect1 : public CatalogueTest {
protected:
    // A separate schema and description script built in dialect 1.
    CatalogueDialect1()
        : CatalogueTest({.schema = "schema_dialect1.sql", .descriptions = "descriptions_dialect1.sql", .dialect = 1})
    {
    }
};

TEST_F(CatalogueDialect1, ListsAndTypes)
{
    cat_->OpenBrowseQueries();
    // Each detail follows its master's first row after opening.
    EXPECT_EQ(Walk(cat_->FieldQuery, "RDB$FIELD_NAME"), (Rows{"ITEM_ID", "TITLE", "PRICE"}));
    // Dialect 1 stores NUMERIC(9,2) as a scaled INTEGER; lengths are in
    // characters (the database's default character set is UTF8).
    EXPECT_EQ(Walk(cat_->FieldQuery, "FIELD_TYPE"), (Rows{"INTEGER", "VARCHAR(30)", "NUMERIC(9,2)"}));
    // MANDATORY reads "X" for the not-null ITEM_ID and is empty for the nullable columns.
    EXPECT_EQ(Walk(cat_->FieldQuery, "MANDATORY"), (Rows{"X", "", ""}));
    EXPECT_EQ(Walk(cat_->TableQuery, "RDB$RELATION_NAME"), Rows{"ITEMS"});
    EXPECT_EQ(Walk(cat_->ViewFieldQuery, "BASE_TABLE"), (Rows{"ITEMS", "ITEMS"}));
    EXPECT_EQ(Walk(cat_->ViewQuery, "RDB$RELATION_NAME"), Rows{"V_ITEMS"});
    EXPECT_EQ(Walk(cat_->ParameterQuery, "RDB$PARAMETER_NAME"), (Rows{"ID", "TITLE"}));
    EXPECT_EQ(Walk(cat_->ParameterQuery, "FIELD_TYPE"), (Rows{"INTEGER", "VARCHAR(30)"}));
    EXPECT_EQ(Walk(cat_->ProcedureQuery, "RDB$PROCEDURE_NAME"), Rows{"P_ITEM"});
}

} // namespace
} // namespace varnel::cattest
