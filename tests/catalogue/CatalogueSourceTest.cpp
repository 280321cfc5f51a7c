// The rebuilt CREATE VIEW / CREATE PROCEDURE texts on the fixture's real
// views and procedures, byte for byte, and what the builders leave behind.
#include "CatalogueTestUtil.h"

#include <map>

namespace varnel::cattest {
namespace {

class CatalogueSource : public CatalogueTest {
protected:
    // The text of every row of the master, built on that row.
    template <class Build>
    std::map<std::string, std::string> Each(TIB_Query& master, const char* nameColumn, Build build)
    {
        // Keyed by the name column, so a later row with the same name replaces the earlier text
        // and the map's size counts distinct names.
        std::map<std::string, std::string> r;
        // First() rewinds from wherever the master stands; the loop also relies on build leaving
        // the master on its row, which DetailLeftAtItsEndMasterNotMoved checks, or rows would be
        // skipped or repeated.
        for (master.First(); !master.Eof(); master.Next())
            r[master.FieldByName(nameColumn).AsString()] = build();
        return r;
    }
};

TEST_F(CatalogueSource, ViewsWithTheirColumnsAndStoredSource)
{
    // The master and its detail are both opened before any build, because BuildViewSource reads
    // the view's columns from ViewFieldExportQuery.
    cat_->ViewExportQuery.Open();
    cat_->ViewFieldExportQuery.Open();
    // operator[] on a name that is not there inserts an empty string, so a missing view fails its
    // comparison below and also raises the size count above two.
    auto texts = Each(cat_->ViewExportQuery, "RDB$RELATION_NAME", [&] { return cat_->BuildViewSource(); });
    // Firebird 3 stores the source from SELECT on: one LF keeps "AS" apart.
    EXPECT_EQ(texts["V_CUSTOMER_CREDIT"], "CREATE VIEW V_CUSTOMER_CREDIT\n(\n  CUST_ID,\n  NAME,\n  DOUBLE_CREDIT\n)\n"
                                          "AS\nSELECT CUST_ID, NAME, CREDIT * 2 FROM CUSTOMERS");
    // The stored source keeps its own line break before FROM, so the expected text has two lines
    // after AS.
    EXPECT_EQ(texts["V_ORDERS_CUST"], "CREATE VIEW V_ORDERS_CUST\n(\n  ORDER_ID,\n  AMOUNT,\n  NAME\n)\n"
                                      "AS\nSELECT o.ORDER_ID, o.AMOUNT, c.NAME\n"
                                      "FROM ORDERS o JOIN CUSTOMERS c ON c.CUST_ID = o.CUST_ID");
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(CatalogueSource, ProceduresWithInputsOutputsOrNoParameters)
{
    cat_->ProcedureExportQuery.Open();
    cat_->ParamsExportQuery.Open();
    auto texts = Each(cat_->ProcedureExportQuery, "RDB$PROCEDURE_NAME", [&] { return cat_->BuildProcedureSource(); });
    // With no parameters the builder writes neither a parenthesised list nor RETURNS, only the
    // name and the body.
    EXPECT_EQ(texts["P_NOTHING"], "CREATE PROCEDURE P_NOTHING\nAS\nBEGIN\n  EXIT;\nEND");
    // MIN_AMOUNT is declared with the domain D_AMOUNT.
    EXPECT_EQ(texts["P_ORDERS"], "CREATE PROCEDURE P_ORDERS\n(\n  CUST  INTEGER,\n  MIN_AMOUNT  D_AMOUNT\n)\n"
                                 "RETURNS\n(\n  ORDER_ID  INTEGER,\n  AMOUNT  NUMERIC(9,2)\n)\n"
                                 "AS\nBEGIN\n"
                                 "  FOR SELECT ORDER_ID, AMOUNT FROM ORDERS\n"
                                 "      WHERE CUST_ID = :CUST AND AMOUNT >= :MIN_AMOUNT\n"
                                 "      INTO :ORDER_ID, :AMOUNT\n"
                                 "  DO SUSPEND;\nEND");
    // Output parameters only: RETURNS follows the name directly, with no empty input list.
    EXPECT_EQ(texts["P_OUT"], "CREATE PROCEDURE P_OUT\nRETURNS\n(\n  TOTAL  BIGINT,\n  LABEL  VARCHAR(20)\n)\n"
                              "AS\nBEGIN\n  SELECT COUNT(*), 'orders' FROM ORDERS INTO :TOTAL, :LABEL;\n"
                              "  SUSPEND;\nEND");
    EXPECT_EQ(texts.size(), 3u) << "the package routine is not among them";
}

TEST_F(CatalogueSource, DetailLeftAtItsEndMasterNotMoved)
{
    cat_->ProcedureExportQuery.Open();
    cat_->ParamsExportQuery.Open();
    // ASSERT stops the test here if P_ORDERS is absent, since every later check depends on the
    // master standing on it.
    ASSERT_TRUE(cat_->ProcedureExportQuery.Locate("RDB$PROCEDURE_NAME", {std::string("P_ORDERS")}));
    // The row is remembered to show that building reads the master without moving it.
    const int row = cat_->ProcedureExportQuery.RowNum();
    // Moving the detail first shows that the builder rewinds it itself rather than continuing from
    // where it stands.
    cat_->ParamsExportQuery.Next(); // the walk starts from the first row whatever the position
    const std::string once = cat_->BuildProcedureSource();
    // The builder leaves the detail past its last row; a caller that wants the parameters again
    // must call First().
    EXPECT_TRUE(cat_->ParamsExportQuery.Eof());
    EXPECT_EQ(cat_->ProcedureExportQuery.RowNum(), row);
    EXPECT_EQ(cat_->ProcedureExportQuery.FieldByName("RDB$PROCEDURE_NAME").AsString(), "P_ORDERS");
    EXPECT_EQ(cat_->BuildProcedureSource(), once) << "a second build walks again from the first row";
    // After rewinding, the first parameter row is CUST, P_ORDERS's first input.
    cat_->ParamsExportQuery.First();
    EXPECT_EQ(cat_->ParamsExportQuery.FieldByName("RDB$PARAMETER_NAME").AsString(), "CUST");

    cat_->ViewExportQuery.Open();
    cat_->ViewFieldExportQuery.Open();
    cat_->BuildViewSource();
    EXPECT_TRUE(cat_->ViewFieldExportQuery.Eof());
    // The view master was opened and never moved, so after the build it is still on row 1.
    EXPECT_EQ(cat_->ViewExportQuery.RowNum(), 1);
}

// Parameters declared every way Firebird keeps, names that need quoting
// (declarations.sql, read over a UTF8 connection: the names are Cyrillic).
class CatalogueDeclarations : public CatalogueTest {
protected:
    // The schema names are read as UTF8, and connectionCharset_ is set to UTF8 so the Cyrillic
    // names compare equal to the UTF-8 literals in the tests.
    CatalogueDeclarations()
        : CatalogueTest({.schema = "declarations.sql", .descriptions = "", .names = varnel::test::Charset::UTF8})
    {
        connectionCharset_ = "UTF8";
    }

    std::string Procedure(const std::string& name)
    {
        cat_->ProcedureExportQuery.Open();
        cat_->ParamsExportQuery.Open();
        // EXPECT rather than ASSERT: on a name that is not found the build still runs on whatever
        // row the master is on, and the text comparison fails as well.
        EXPECT_TRUE(cat_->ProcedureExportQuery.Locate("RDB$PROCEDURE_NAME", {name})) << name;
        const std::string text = cat_->BuildProcedureSource();
        // Closing the export queries lets each call reopen them fresh, including after the
        // connection moves to another database.
        cat_->CloseExportQueries();
        // Only the header and parameter lists are kept; if "\nAS\n" is absent, find gives npos and
        // the whole text is returned.
        return text.substr(0, text.find("\nAS\n"));
    }
};

TEST_F(CatalogueDeclarations, ParametersAsDeclared)
{
    EXPECT_EQ(Procedure("P_DECLARED"),
              "CREATE PROCEDURE P_DECLARED\n(\n"
              "  A  D_ID,\n"
              "  B  TYPE OF D_NOTE,\n"
              "  C  TYPE OF COLUMN \"Клиенты\".\"Имя\",\n"
              "  D  TYPE OF COLUMN \"Клиенты\".\"select\",\n"
              "  E  TYPE OF D_NOTE COLLATE WIN1251,\n"
              "  F  VARCHAR(5) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_BR,\n"
              "  G  VARCHAR(8) COLLATE UNICODE_CI_AI,\n"
              "  H  CHAR(4) CHARACTER SET OCTETS,\n"
              "  I  BIGINT NOT NULL,\n"
              "  J  BLOB SUB_TYPE TEXT CHARACTER SET WIN1252,\n"
              "  K  BLOB,\n"
              "  L  BLOB SUB_TYPE -1,\n"
              "  M  NUMERIC(4,2),\n"
              "  N  DECIMAL(18,4),\n"
              "  O  DOUBLE PRECISION,\n"
              "  P  FLOAT,\n"
              "  Q  BOOLEAN,\n"
              "  R  TIME,\n"
              "  S  TIMESTAMP,\n"
              "  T  \"Дата\",\n"
              "  U  \"Mixed Domain\" NOT NULL,\n"
              "  \"select\"  INTEGER,\n"
              "  \"MixedCase\"  CHAR(3),\n"
              "  \"Цена\"  NUMERIC(9,2) DEFAULT 0,\n"
              "  V  INTEGER = 5,\n"
              "  W  D_FLAG = 1,\n"
              "  X  TYPE OF D_FLAG DEFAULT 1,\n"
              "  Y  VARCHAR(10) CHARACTER SET WIN1251 DEFAULT 'нет'\n"
              ")\nRETURNS\n(\n"
              "  \"Результат\"  VARCHAR(20) CHARACTER SET WIN1251 NOT NULL,\n"
              "  \"RETURN\"  TYPE OF COLUMN \"Клиенты\".\"Код\",\n"
              "  Z  D_NOTE,\n"
              "  \"LOCALTIME\"  TIME\n"
              ")");
}

// The character sets are read again for each attachment: the same
// declarations in a database whose default character set is ISO8859_1.
TEST_F(CatalogueDeclarations, CharacterSetsReadAgainForEachAttachment)
{
    // In the default database G's UTF8 goes unwritten while F's ISO8859_1 is spelled out, so a
    // character set equal to the database default is omitted.
    EXPECT_NE(Procedure("P_DECLARED").find("  F  VARCHAR(5) CHARACTER SET ISO8859_1 NOT NULL COLLATE PT_BR,\n"
                                           "  G  VARCHAR(8) COLLATE UNICODE_CI_AI,\n"),
              std::string::npos);
    // The second database is created while the first connection is still open; only afterwards is
    // the connection moved to it.
    varnel::test::TestDatabase latin1({.schema = "declarations.sql", .descriptions = "",
                                       .charset = varnel::test::Charset::ISO8859_1,
                                       .names = varnel::test::Charset::UTF8});
    conn_->Disconnect();
    conn_->SetDatabaseName(latin1.path());
    conn_->Connect();
    // Now ISO8859_1 is the default and is dropped from F, while G gains CHARACTER SET UTF8, which
    // only holds if the character sets are read again after Connect.
    EXPECT_NE(Procedure("P_DECLARED").find("  F  VARCHAR(5) NOT NULL COLLATE PT_BR,\n"
                                           "  G  VARCHAR(8) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI,\n"),
              std::string::npos);
}

} // namespace
} // namespace varnel::cattest
