// Identifier formatting and the NAME=VALUE lists the connection keeps.
#include "db/IB_Text.h"

#include <gtest/gtest.h>

using namespace varnel::db;

namespace {

struct IdentCase {
    const char* name;
    int dialect;
    std::string in;
    std::string out;
};
// Google Test prints a parameter through this on failure, so the case's name is shown instead of
// its raw bytes.
void PrintTo(const IdentCase& c, std::ostream* os) { *os << c.name; }

class FormatIdentifierTest : public ::testing::TestWithParam<IdentCase> {};

TEST_P(FormatIdentifierTest, Formats)
{
    EXPECT_EQ(FormatIdentifier(GetParam().dialect, GetParam().in), GetParam().out);
}

// Dialect 3 quotes lower-case letters, blanks, reserved words, a leading digit and the empty name,
// and doubles embedded quotes. Dialect 1 turns "lower" into LOWER and leaves DATE unquoted.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, FormatIdentifierTest,
    ::testing::Values(IdentCase{"plain_upper", 3, "RDB$RELATION_NAME", "RDB$RELATION_NAME"},
                      IdentCase{"lower_case_quoted", 3, "lower", "\"lower\""},
                      IdentCase{"blank_quoted", 3, "with blank", "\"with blank\""},
                      IdentCase{"embedded_quote_doubled", 3, "say \"hi\"", "\"say \"\"hi\"\"\""},
                      IdentCase{"reserved_word_quoted", 3, "DATE", "\"DATE\""},
                      // Reserved since Firebird 3.0.4.
                      IdentCase{"later_reserved_word_quoted", 3, "LOCALTIMESTAMP", "\"LOCALTIMESTAMP\""},
                      IdentCase{"keyword_not_reserved_plain", 3, "TYPE", "TYPE"},
                      IdentCase{"leading_digit_quoted", 3, "1ST", "\"1ST\""},
                      IdentCase{"empty_dialect3", 3, "", "\"\""},
                      IdentCase{"dialect1_upper", 1, "lower", "LOWER"},
                      IdentCase{"dialect1_reserved_kept", 1, "DATE", "DATE"}),
    [](const ::testing::TestParamInfo<IdentCase>& info) { return std::string(info.param.name); });

// Names are matched ignoring case, and a replaced entry takes the name as passed ("path=/y.fdb").
// An empty value removes the entry, and an unknown name is appended at the end.
TEST(NameValueList, LooksUpIgnoringCaseAndRemovesEmptyValues)
{
    TIB_StringList l = {"USER NAME=SYSDBA", "PATH=/x.fdb"};
    EXPECT_EQ(ValueOf(l, "user name"), "SYSDBA");
    SetValueOf(l, "path", "/y.fdb");
    EXPECT_EQ(l[1], "path=/y.fdb");
    SetValueOf(l, "User Name", "");
    EXPECT_EQ(l, TIB_StringList({"path=/y.fdb"}));
    SetValueOf(l, "ROLE NAME", "R");
    EXPECT_EQ(l.back(), "ROLE NAME=R");
}

TEST(Lines, JoinWithCrLfAfterEveryLineAndSplitAnyBreak)
{
    // Every line, the last one included, ends with CR LF. SplitLines accepts CR LF, LF and CR
    // alike; a final break adds no empty line, but "a\r\n\r\n" still keeps the empty second line.
    EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd\r\n"), TIB_StringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), TIB_StringList({"a", ""}));
}

} // namespace
