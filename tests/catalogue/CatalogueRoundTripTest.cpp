// The rebuilt sources are DDL that Firebird takes back: every CREATE VIEW
// and CREATE PROCEDURE the catalogue builds, run through isql as CREATE OR
// ALTER on a copy of the database, succeeds and leaves isql's extract of
// the database unchanged, and with it the parameters and view columns as
// the system tables keep them (the extract leaves some details out). On
// Firebird's employee sample, on Varnel's sample database and on the test
// fixtures, among them declarations.sql with every way to declare a
// parameter and names that need quoting (reserved words, mixed case,
// Cyrillic). The catalogue reads over a UTF8 connection here, so every name
// comes through whatever the fixture file's encoding.
#include "CatalogueTestUtil.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace varnel::cattest {
namespace {

using varnel::test::Charset;
using varnel::test::DatabaseOptions;

constexpr const char* kEmployeeScript = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

// Firebird's employee sample as a schema script: its own CREATE DATABASE
// line taken out (the test helper creates the database).
std::string EmployeeSchema()
{
    static varnel::test::TempDir dir;
    const auto path = dir / "employee.sql";
    if (!std::filesystem::exists(path)) {
        std::string script;
        if (varnel::test::runCommand(std::string("zcat ") + kEmployeeScript, &script) != 0) {
            ADD_FAILURE() << "cannot read " << kEmployeeScript << " (Debian package firebird3.0-examples): "
                          << script;
            return {};
        }
        std::string kept;
        for (const std::string& line : SplitLines(script))
            if (UpperCase(Trim(line)).rfind("CREATE DATABASE", 0) != 0)
                kept += line + "\n";
        varnel::test::writeFile(path, kept);
    }
    return path.string();
}

struct RoundTripCase {
    const char* name;
    DatabaseOptions (*options)();
    std::size_t views;
    std::size_t procedures;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const RoundTripCase kCases[] = {
    {"Employee",
     [] { return DatabaseOptions{.schema = EmployeeSchema(), .descriptions = "", .charset = Charset::NONE}; }, 1, 10},
    {"Sample", [] { return DatabaseOptions{.schema = VARNEL_SOURCE_DIR "/sample/sample.sql", .descriptions = ""}; },
     2, 2},
    {"Fixture", [] { return DatabaseOptions{}; }, 2, 3},
    {"BadNames", [] { return DatabaseOptions{.schema = "badnames.sql", .descriptions = ""}; }, 1, 1},
    {"Declarations",
     [] { return DatabaseOptions{.schema = "declarations.sql", .descriptions = "", .names = Charset::UTF8}; }, 3, 3},
    {"DeclarationsLatin1Database",
     [] {
         return DatabaseOptions{.schema = "declarations.sql", .descriptions = "", .charset = Charset::ISO8859_1,
                                .names = Charset::UTF8};
     },
     3, 3},
    {"Dialect1",
     [] {
         return DatabaseOptions{.schema = "schema_dialect1.sql", .descriptions = "descriptions_dialect1.sql",
                                .dialect = 1};
     },
     1, 1},
    {"Dialect1Declarations",
     [] { return DatabaseOptions{.schema = "declarations_dialect1.sql", .descriptions = "", .dialect = 1}; }, 1, 1},
};

class SourceRoundTrip : public CatalogueTest, public ::testing::WithParamInterface<RoundTripCase> {
protected:
    SourceRoundTrip() : CatalogueTest(GetParam().options()) { connectionCharset_ = "UTF8"; }

    // isql's extract of the whole database.
    std::string Extract()
    {
        std::string out;
        const int rc = varnel::test::runCommand(
            "env -u ISC_USER -u ISC_PASSWORD isql-fb -x -ch UTF8 '" + db_.path() + "'", &out);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }

    // What isql's extract leaves out: every parameter's declaration as the
    // system tables keep it (a domain's own COLLATE, a blob's sub type),
    // and the columns of every view. The names of the domains the server
    // makes for types written in place change with each run and are left
    // out; so are blob ids.
    std::string Definitions()
    {
        return db_.isql("SET LIST ON;\n"
                        "SELECT p.RDB$PROCEDURE_NAME, p.RDB$PACKAGE_NAME, p.RDB$PARAMETER_TYPE,\n"
                        "  p.RDB$PARAMETER_NUMBER, p.RDB$PARAMETER_NAME,\n"
                        "  IIF(p.RDB$FIELD_SOURCE STARTING WITH 'RDB$', NULL, p.RDB$FIELD_SOURCE) AS DOMAIN_NAME,\n"
                        "  p.RDB$PARAMETER_MECHANISM, p.RDB$RELATION_NAME, p.RDB$FIELD_NAME, p.RDB$NULL_FLAG,\n"
                        "  p.RDB$COLLATION_ID, CAST(p.RDB$DEFAULT_SOURCE AS VARCHAR(1000)) AS DEFAULT_SOURCE,\n"
                        "  f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH,\n"
                        "  f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_SET_ID,\n"
                        "  f.RDB$COLLATION_ID AS DOMAIN_COLLATION_ID, f.RDB$NULL_FLAG AS DOMAIN_NULL_FLAG\n"
                        "FROM RDB$PROCEDURE_PARAMETERS p\n"
                        "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE\n"
                        "ORDER BY 1, 2, 3, 4;\n"
                        "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION, rf.RDB$FIELD_NAME, rf.RDB$BASE_FIELD,\n"
                        "  rf.RDB$NULL_FLAG, f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_SET_ID\n"
                        "FROM RDB$RELATION_FIELDS rf\n"
                        "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME\n"
                        "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE\n"
                        "WHERE r.RDB$VIEW_BLR IS NOT NULL\n"
                        "ORDER BY 1, 2;\n",
                        true, Charset::UTF8);
    }

    // Every rebuilt source with the object it belongs to.
    std::vector<std::pair<std::string, std::string>> Sources(std::size_t& views)
    {
        std::vector<std::pair<std::string, std::string>> r;
        cat_->ViewExportQuery.Open();
        cat_->ViewFieldExportQuery.Open();
        for (cat_->ViewExportQuery.First(); !cat_->ViewExportQuery.Eof(); cat_->ViewExportQuery.Next())
            r.emplace_back(cat_->ViewExportQuery.FieldByName("RDB$RELATION_NAME").AsString(), cat_->BuildViewSource());
        views = r.size();
        cat_->ProcedureExportQuery.Open();
        cat_->ParamsExportQuery.Open();
        for (cat_->ProcedureExportQuery.First(); !cat_->ProcedureExportQuery.Eof(); cat_->ProcedureExportQuery.Next())
            r.emplace_back(cat_->ProcedureExportQuery.FieldByName("RDB$PROCEDURE_NAME").AsString(),
                           cat_->BuildProcedureSource());
        cat_->CloseExportQueries();
        return r;
    }
};

// "CREATE VIEW ..." as "CREATE OR ALTER VIEW ...".
std::string CreateOrAlter(const std::string& source)
{
    for (const char* kind : {"CREATE VIEW ", "CREATE PROCEDURE "})
        if (source.rfind(kind, 0) == 0)
            return "CREATE OR ALTER " + source.substr(7);
    ADD_FAILURE() << "not a CREATE VIEW or CREATE PROCEDURE: " << source;
    return {};
}

TEST_P(SourceRoundTrip, EveryRebuiltSourceRunsAndChangesNothing)
{
    std::size_t views = 0;
    const auto sources = Sources(views);
    EXPECT_EQ(views, GetParam().views);
    EXPECT_EQ(sources.size() - views, GetParam().procedures);
    // The embedded engine opens a file from one process at a time.
    conn_->Disconnect();

    const std::string before = Extract();
    const std::string definitions = Definitions();
    if (views > 0) {
        EXPECT_NE(before.find("CREATE VIEW"), std::string::npos) << before;
        EXPECT_NE(definitions.find("RDB$FIELD_POSITION"), std::string::npos) << definitions;
    }
    if (sources.size() > views) {
        EXPECT_NE(before.find("ALTER PROCEDURE"), std::string::npos) << before;
    }
    const std::string dialect = GetParam().options().dialect == 1 ? "SET SQL DIALECT 1;\n" : "";
    std::size_t ran = 0;
    for (const auto& [object, source] : sources) {
        SCOPED_TRACE(object + ":\n" + source);
        // The terminator on a line of its own: a source may end in a
        // line comment.
        const std::string script =
            dialect + "SET TERM ^ ;\n" + CreateOrAlter(source) + "\n^\nSET TERM ; ^\nCOMMIT;\n";
        const std::string out = db_.isql(script, true, Charset::UTF8);
        if (out.find("Statement failed") == std::string::npos)
            ++ran;
    }
    EXPECT_EQ(ran, sources.size());
    EXPECT_EQ(Extract(), before);
    EXPECT_EQ(Definitions(), definitions);
    std::printf("[ round trip ] %s: %zu of %zu rebuilt sources ran (%zu views, %zu procedures)\n", GetParam().name,
                ran, sources.size(), views, sources.size() - views);
}

INSTANTIATE_TEST_SUITE_P(Databases, SourceRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnel::cattest
