// The description script carries every description: run with Firebird's
// isql on a second database of the same schema without descriptions, over
// isql's default connection (NONE) and over UTF8, it gives that database
// exactly the descriptions of the first, as a query reads them (CR LF and
// every script included).
#include "ExportTestUtil.h"

#include "export/ScriptExport.h"

namespace varnel::exporttest {
namespace {

struct RoundTripCase {
    const char* name;
    varnel::test::DatabaseOptions source;
    varnel::test::DatabaseOptions target;
};

varnel::test::DatabaseOptions Unicode(varnel::test::Charset charset, bool described)
{
    return {.schema = "unicode.sql",
            .descriptions = described ? "unicode_descriptions.sql" : "",
            .charset = charset,
            .names = varnel::test::Charset::UTF8};
}

using varnel::test::Charset;

const RoundTripCase kCases[] = {
    {"Fixture", {}, {.descriptions = ""}},
    {"Dialect1",
     {.schema = "schema_dialect1.sql", .descriptions = "descriptions_dialect1.sql", .dialect = 1},
     {.schema = "schema_dialect1.sql", .descriptions = "", .dialect = 1}},
    {"UnicodeInUtf8", Unicode(Charset::UTF8, true), Unicode(Charset::UTF8, false)},
    {"UnicodeInWin1251", Unicode(Charset::WIN1251, true), Unicode(Charset::WIN1251, false)},
    {"UnicodeInNone", Unicode(Charset::NONE, true), Unicode(Charset::NONE, false)},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ScriptGivesTheSecondDatabaseTheSameDescriptions)
{
    varnel::test::TempDir dir;
    SettingsValues settings;
    varnel::test::TestDatabase source(GetParam().source);
    const std::string script = (dir / "descriptions.sql").string();
    {
        CatalogueOn on(source.path(), settings);
        ScriptExport(*on.cat, script);
    }
    const auto expected = DescriptionsOf(source.path());
    const std::string dialect = GetParam().target.dialect == 1 ? "SET SQL DIALECT 1;\n" : "";
    for (const Charset names : {Charset::NONE, Charset::UTF8}) {
        varnel::test::TestDatabase target(GetParam().target);
        ASSERT_NE(DescriptionsOf(target.path()), expected) << "the target must start without descriptions";
        target.isql(dialect + varnel::test::readFile(script), true, names);
        EXPECT_TRUE(SameDescriptions(DescriptionsOf(target.path()), expected))
            << "isql connected with " << varnel::test::CharsetName(names);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace varnel::exporttest
