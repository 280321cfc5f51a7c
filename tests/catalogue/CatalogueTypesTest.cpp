// The calculated type columns end to end: every column type of the
// fixture as the field and parameter lists show it, the NOT NULL mark from
// the column and from its domain, and the mark's setting read at the
// moment of each computation.
#include "CatalogueTestUtil.h"

#include "settings/DocSettings.h"

namespace varnel::cattest {
namespace {

using Rows = std::vector<std::string>;

// One run of the type tests. The name also becomes the suffix of the test name through the
// instantiation's lambda, so it keeps to letters, digits and underscores, as GoogleTest requires
// of parameter names.
struct TypeCase {
    const char* name;
    varnel::test::Charset charset; // the database's default character set
};

// GoogleTest finds this overload by argument-dependent lookup in this namespace, so a failing case
// is printed by its name rather than as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class CatalogueTypes : public CatalogueTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    // GetParam already works in the constructor, so the fixture database is built with the case's
    // default character set before SetUp connects to it. The other options keep their defaults.
    CatalogueTypes() : CatalogueTest({.charset = GetParam().charset}) {}
};

// The lengths are in characters whatever the database's character set.
TEST_P(CatalogueTypes, EveryFixtureColumnTypeInBothFieldLists)
{
    // The columns of the first table, in column order, because that is where the browse lists
    // stand once opened. NAME_UTF stays VARCHAR(10) in the ISO8859_1 database too, so the length
    // is not taken from bytes.
    const Rows types = {
        "INTEGER",           // CUST_ID
        "VARCHAR(40)",       // NAME
        "CHAR(20)",          // CITY
        "NUMERIC(15,2)",     // CREDIT
        "DECIMAL(5,2)",      // DISCOUNT
        "SMALLINT",          // RATING
        "BIGINT",            // BALANCE
        "FLOAT",             // SCORE
        "DOUBLE PRECISION",  // RATIO
        "DATE",              // SINCE
        "TIME",              // CALL_TIME
        "TIMESTAMP",         // UPDATED_AT
        "BLOB SUB_TYPE TEXT", // NOTES
        "BLOB",              // PHOTO
        "BOOLEAN",           // ACTIVE
        "VARCHAR(60)",       // EMAIL (domain D_EMAIL)
        "VARCHAR(10)",       // NAME_UTF: UTF8 in any database
    };
    // One entry per row of types. Only CUST_ID, NAME and EMAIL carry the mark, and EMAIL gets it
    // through its domain alone.
    const Rows mandatory = {"X", "X", "", "", "", "", "", "", "", "", "", "", "", "", "",
                            "X", // the NOT NULL domain of a nullable column
                            ""};
    cat_->OpenBrowseQueries();
    EXPECT_EQ(Walk(cat_->FieldQuery, "FIELD_TYPE"), types);
    EXPECT_EQ(Walk(cat_->FieldQuery, "MANDATORY"), mandatory);
    // The export pair opens apart from the browse queries, master first, and must compute the same
    // columns.
    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    EXPECT_EQ(Walk(cat_->FieldExportQuery, "FIELD_TYPE"), types);
    EXPECT_EQ(Walk(cat_->FieldExportQuery, "MANDATORY"), mandatory);

    // ASSERT rather than EXPECT: if the master could not move, the detail would still list the
    // first table and the checks below would compare the wrong rows.
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("ORDERS")}));
    EXPECT_EQ(Walk(cat_->FieldQuery, "FIELD_TYPE"), (Rows{"INTEGER", "INTEGER", "NUMERIC(9,2)", "VARCHAR(200)"}));
    EXPECT_EQ(Walk(cat_->FieldQuery, "MANDATORY"), (Rows{"X", "X", "", ""}));
    // The name is matched as stored, including its lower case and inner blank.
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("odd names")}));
    EXPECT_EQ(Walk(cat_->FieldQuery, "FIELD_TYPE"), (Rows{"INTEGER", "VARCHAR(5)", "CHAR(3)", "SMALLINT"}));
}

// Inputs come first and then outputs, in both the browse detail and the export detail, with INOUT
// computed alongside FIELD_TYPE.
TEST_P(CatalogueTypes, ParameterTypesAndDirections)
{
    cat_->OpenBrowseQueries();
    ASSERT_TRUE(cat_->ProcedureQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_ORDERS")}));
    EXPECT_EQ(Walk(cat_->ParameterQuery, "FIELD_TYPE"), (Rows{"INTEGER", "NUMERIC(9,2)", "INTEGER", "NUMERIC(9,2)"}));
    EXPECT_EQ(Walk(cat_->ParameterQuery, "INOUT"), (Rows{"INPUT", "INPUT", "OUTPUT", "OUTPUT"}));
    ASSERT_TRUE(cat_->ProcedureQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_OUT")}));
    EXPECT_EQ(Walk(cat_->ParameterQuery, "FIELD_TYPE"), (Rows{"BIGINT", "VARCHAR(20)"}));

    // The export procedure pair is opened after the browse pair and positioned through its own
    // master.
    cat_->ProcedureExportQuery.Open();
    cat_->ParamsExportQuery.Open();
    ASSERT_TRUE(cat_->ProcedureExportQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_ORDERS")}));
    EXPECT_EQ(Walk(cat_->ParamsExportQuery, "FIELD_TYPE"),
              (Rows{"INTEGER", "NUMERIC(9,2)", "INTEGER", "NUMERIC(9,2)"}));
    EXPECT_EQ(Walk(cat_->ParamsExportQuery, "INOUT"), (Rows{"INPUT", "INPUT", "OUTPUT", "OUTPUT"}));
    ASSERT_TRUE(cat_->ProcedureExportQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_OUT")}));
    EXPECT_EQ(Walk(cat_->ParamsExportQuery, "FIELD_TYPE"), (Rows{"BIGINT", "VARCHAR(20)"}));
}

// Each test above runs once per default character set, with the case name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Charsets, CatalogueTypes,
                         ::testing::Values(TypeCase{"utf8", varnel::test::Charset::UTF8},
                                           TypeCase{"iso8859_1", varnel::test::Charset::ISO8859_1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The NOT NULL text as the setting holds it when the row is computed.
struct MarkCase {
    const char* name;
    const char* setting;
    // The expected MANDATORY text of the NOT NULL columns: the setting cut to five characters,
    // because the calculated column is VARCHAR(5).
    const char* mark; // in the VARCHAR(5) column
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class CatalogueMark : public CatalogueTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(CatalogueMark, NotNullTextCutToFiveCharacters)
{
    // The catalogue was built over settings_, so changing it here, before the lists open, governs
    // every row computed afterwards.
    settings_.SetText(Setting::Tables_NotNullColumnText, GetParam().setting);
    cat_->OpenBrowseQueries();
    ASSERT_TRUE(cat_->TableQuery.Locate("RDB$RELATION_NAME", {std::string("ORDERS")}));
    const std::string m = GetParam().mark;
    EXPECT_EQ(Walk(cat_->FieldQuery, "MANDATORY"), (Rows{m, m, "", ""}));
    cat_->TableExportQuery.Open();
    cat_->FieldExportQuery.Open();
    ASSERT_TRUE(cat_->TableExportQuery.Locate("RDB$RELATION_NAME", {std::string("ORDERS")}));
    EXPECT_EQ(Walk(cat_->FieldExportQuery, "MANDATORY"), (Rows{m, m, "", ""}));
}

// "Mandatory" has nine characters and shows as "Manda". An empty setting leaves NOT NULL columns
// as blank as nullable ones. The latin1 literal is split so that the hex escape ends before the
// following letter, which would otherwise be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(Settings, CatalogueMark,
                         ::testing::Values(MarkCase{"default", "X", "X"}, MarkCase{"five", "Must!", "Must!"},
                                           MarkCase{"longer_is_cut", "Mandatory", "Manda"},
                                           MarkCase{"empty_marks_nothing", "", ""},
                                           MarkCase{"latin1", "Pfl\xfc" "cht", "Pfl\xfc" "c"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CatalogueMarkTiming : public CatalogueTest {};

TEST_F(CatalogueMarkTiming, SettingReadWhenTheRowIsComputed)
{
    // The first row is CUST_ID, which is NOT NULL, so it is computed with the default "X".
    cat_->OpenBrowseQueries();
    EXPECT_EQ(cat_->FieldQuery.FieldByName("MANDATORY").AsString(), "X");
    // Rows already fetched keep their values; rows fetched later use the
    // text of that moment.
    settings_.SetText(Setting::Tables_NotNullColumnText, "yes");
    // The current row was computed when it was fetched, so the new text does not reach it.
    EXPECT_EQ(cat_->FieldQuery.FieldByName("MANDATORY").AsString(), "X");
    cat_->FieldQuery.Next();
    EXPECT_EQ(cat_->FieldQuery.FieldByName("MANDATORY").AsString(), "yes") << "NAME is NOT NULL";
    // Refresh fetches the rows again, so after First even CUST_ID shows the new text.
    cat_->FieldQuery.Refresh();
    cat_->FieldQuery.First();
    EXPECT_EQ(cat_->FieldQuery.FieldByName("MANDATORY").AsString(), "yes");
}

// The handlers compute all of their columns whatever column they are
// asked for.
TEST_F(CatalogueMarkTiming, HandlersFillEveryColumnOnEachCall)
{
    cat_->OpenBrowseQueries();
    TIB_Row& row = cat_->FieldQuery.Fields();
    // Both columns are cleared first, so non-null values afterwards prove that the call itself
    // wrote them.
    row.ByName("FIELD_TYPE").SetIsNull(true);
    row.ByName("MANDATORY").SetIsNull(true);
    // Only MANDATORY is passed as the asked-for column, yet FIELD_TYPE must be filled too. The row
    // is CUST_ID, hence INTEGER and X.
    cat_->FieldExportQueryCalculateField(cat_->FieldQuery, row, &row.ByName("MANDATORY"));
    EXPECT_EQ(row.ByName("FIELD_TYPE").AsString(), "INTEGER");
    EXPECT_EQ(row.ByName("MANDATORY").AsString(), "X");

    // The row reference is taken before the Locate and still reads the first parameter of P_ORDERS
    // afterwards.
    TIB_Row& prow = cat_->ParameterQuery.Fields();
    ASSERT_TRUE(cat_->ProcedureQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_ORDERS")}));
    prow.ByName("INOUT").SetIsNull(true);
    prow.ByName("FIELD_TYPE").SetIsNull(true);
    // With no column asked for at all, both INOUT and FIELD_TYPE are still computed.
    cat_->ParamsExportQueryCalculateField(cat_->ParameterQuery, prow, nullptr);
    EXPECT_EQ(prow.ByName("INOUT").AsString(), "INPUT");
    EXPECT_EQ(prow.ByName("FIELD_TYPE").AsString(), "INTEGER");
    EXPECT_EQ(cat_->FieldQuery.State(), TIB_DatasetState::dssBrowse) << "calculated columns never start an edit";
}

// RDB$TYPE_NAME of the field and parameter lists comes from the cache of
// RDB$TYPES, not from a join: every row holds what the join gives, system
// tables included, and the cache is read again after a reconnect.
using TypeNameRows = std::vector<std::pair<std::string, std::string>>;

// Reference rows straight from the system tables. The from text must alias its table as x, because
// the join names x. The key trims both names so padding stays out of it, ORDER BY 1 sorts by that
// key, and null type names become "<null>".
TypeNameRows JoinedTypeNames(TIB_Connection& c, TIB_Transaction& t, const std::string& from, const std::string& key,
                             const std::string& where)
{
    TIB_Query q(c.SessionPtr());
    q.SetIB_Connection(&c);
    q.SetIB_Transaction(&t);
    q.SetKeyLinksAutoDefine(false);
    q.SetSQL({"SELECT " + key + ", t.RDB$TYPE_NAME FROM " + from,
              "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = x.RDB$FIELD_SOURCE",
              "LEFT JOIN RDB$TYPES t ON t.RDB$TYPE = f.RDB$FIELD_TYPE AND t.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'",
              "WHERE " + where, "ORDER BY 1"});
    q.Open();
    TypeNameRows rows;
    for (q.First(); !q.Eof(); q.Next()) {
        TIB_Column& n = q.Fields().Columns(1);
        rows.emplace_back(q.Fields().Columns(0).AsString(), n.IsNull() ? "<null>" : n.AsString());
    }
    return rows;
}

// The same pairs taken from a catalogue master-detail, keyed "master.detail", for every detail row
// of every master row.
TypeNameRows CachedTypeNames(TIB_Dataset& master, TIB_Dataset& detail, const char* masterName,
                             const char* detailName)
{
    TypeNameRows rows;
    for (master.First(); !master.Eof(); master.Next())
        for (detail.First(); !detail.Eof(); detail.Next()) {
            TIB_Column& n = detail.FieldByName("RDB$TYPE_NAME");
            rows.emplace_back(master.FieldByName(masterName).AsString() + "." + detail.FieldByName(detailName).AsString(),
                              n.IsNull() ? "<null>" : n.AsString());
        }
    // Sorted so that the comparison does not depend on the order in which the two lists are
    // walked.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(CatalogueMarkTiming, TypeNamesFromTheCacheEqualTheJoin)
{
    // With system data on, the catalogue lists system tables too, like the join, which has no
    // system filter.
    settings_.SetBool(Setting::Settings_SystemData, true);
    // The second pass runs after a disconnect and reconnect at the end of the first.
    for (int attach = 0; attach < 2; ++attach) {
        SCOPED_TRACE(attach);
        // No catalogue query may name RDB$TYPES, so its type names cannot come from a join in its
        // SQL.
        for (TIB_Query* q : cat_->Queries())
            EXPECT_EQ(q->SQLText().find("RDB$TYPES"), std::string::npos) << q->Name();
        // Only relations without view BLR, that is tables, matching the set the table export list
        // covers.
        const TypeNameRows fields =
            JoinedTypeNames(*conn_, *tr_, "RDB$RELATION_FIELDS x",
                            "TRIM(x.RDB$RELATION_NAME) || '.' || TRIM(x.RDB$FIELD_NAME)",
                            "(SELECT r.RDB$VIEW_BLR FROM RDB$RELATIONS r WHERE r.RDB$RELATION_NAME = "
                            "x.RDB$RELATION_NAME) IS NULL");
        // Ensures the join saw system tables, so a match below covers them as well.
        ASSERT_GT(fields.size(), 100u) << "system tables included";
        cat_->TableExportQuery.Open();
        EXPECT_EQ(CachedTypeNames(cat_->TableExportQuery, cat_->FieldExportQuery, "RDB$RELATION_NAME",
                                  "RDB$FIELD_NAME"),
                  fields);
        cat_->CloseExportQueries();
        // Only parameters of procedures outside packages, the set the procedure list keeps.
        const TypeNameRows params = JoinedTypeNames(
            *conn_, *tr_, "RDB$PROCEDURE_PARAMETERS x",
            "TRIM(x.RDB$PROCEDURE_NAME) || '.' || TRIM(x.RDB$PARAMETER_NAME)", "x.RDB$PACKAGE_NAME IS NULL");
        cat_->OpenBrowseQueries();
        EXPECT_EQ(CachedTypeNames(cat_->ProcedureQuery, cat_->ParameterQuery, "RDB$PROCEDURE_NAME",
                                  "RDB$PARAMETER_NAME"),
                  params);
        // Reattaching before the second pass, whose comparisons must then hold on the names read
        // after the reconnect.
        conn_->Disconnect();
        conn_->Connect();
    }
}

} // namespace
} // namespace varnel::cattest
