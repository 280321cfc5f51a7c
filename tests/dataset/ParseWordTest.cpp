// The word and token functions of the SQL parsing: whole words and calls in
// a select list, its item count, the first token of a text and the single
// relation of a FROM clause. Literals, quoted identifiers and comments
// hold no words.
#include <gtest/gtest.h>

#include "dataset/IB_Parse.h"

namespace {

// ------------------------------------------------------------ whole words

struct WordCase {
    // Suffix of the generated test name, returned unchanged by the naming lambda at the
    // instantiation, so each row needs a name that is unique in its table and made only of
    // letters, digits and underscores.
    std::string name;
    std::string text;
    // Compared case for case: "select distinct a" holds no DISTINCT. An empty word is expected to
    // match nothing. A word written in double quotes matches only a quoted identifier of the same
    // spelling, never the plain word inside it.
    std::string word;
    bool expected;
};

// Value-parameterized: every row of kWordCases runs the one test below once.
class WordSearch : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordSearch, FindsWholeWordsOutsideQuotesAndComments)
{
    const WordCase& c = GetParam();
    // A match must be bounded on both sides by something other than an identifier character.
    // Letters, underscore and $ all count as such, as INDISTINCT_A, DISTINCTA and A$DISTINCT show,
    // while blanks, brackets, dots, commas, comment ends and the start or end of the text do not.
    EXPECT_EQ(ContainsWord(c.text, c.word), c.expected);
}

// For "SELECT COUNT(DISTINCT A)" the bracket before DISTINCT and the blank after it bound the
// word, so it is found. A literal or comment left open runs to the end of the text, so a word
// after the opening mark is not found.
const WordCase kWordCases[] = {
    {"word_in_list", "SELECT DISTINCT A", "DISTINCT", true},
    {"word_at_start", "DISTINCT A", "DISTINCT", true},
    {"word_at_end", "SELECT A DISTINCT", "DISTINCT", true},
    {"word_before_bracket", "SELECT COUNT(DISTINCT A)", "DISTINCT", true},
    {"word_after_qualifier", "SELECT C.CUST_ID, C.NAME", "CUST_ID", true},
    {"part_of_longer_word", "SELECT INDISTINCT_A", "DISTINCT", false},
    {"followed_by_identifier_character", "SELECT DISTINCTA", "DISTINCT", false},
    {"dollar_is_identifier_character", "SELECT A$DISTINCT", "DISTINCT", false},
    {"case_compared_exactly", "select distinct a", "DISTINCT", false},
    {"empty_word", "SELECT A", "", false},
    {"word_after_block_comment", "SELECT /* x */DISTINCT A", "DISTINCT", true},
    {"word_on_line_after_comment", "SELECT -- x\r\nDISTINCT A", "DISTINCT", true},
    {"word_after_literal", "SELECT 'x', DISTINCT", "DISTINCT", true},

    // Quoted text and comments hold no words.
    {"not_in_literal", "SELECT 'DISTINCT' AS KIND", "DISTINCT", false},
    {"not_in_literal_with_doubled_quote", "SELECT 'IT''S DISTINCT' AS KIND", "DISTINCT", false},
    {"not_in_quoted_alias", "SELECT A AS \"DISTINCT\"", "DISTINCT", false},
    {"not_in_quoted_identifier_with_blank", "SELECT \"MY DISTINCT\"", "DISTINCT", false},
    {"not_in_block_comment", "SELECT /* DISTINCT */ A", "DISTINCT", false},
    {"not_in_line_comment", "SELECT A -- DISTINCT\r\n     , B", "DISTINCT", false},
    {"not_in_slash_line_comment", "SELECT A // DISTINCT\r\n     , B", "DISTINCT", false},
    {"not_in_unterminated_literal", "SELECT 'A DISTINCT", "DISTINCT", false},
    {"not_in_unterminated_comment", "SELECT A /* DISTINCT", "DISTINCT", false},
    {"plain_word_not_in_quoted_identifier", "SELECT \"CUST_ID\"", "CUST_ID", false},

    // A quoted word matches a quoted identifier spelled the same, whole.
    {"quoted_word", "SELECT \"MIXED\", B", "\"MIXED\"", true},
    {"quoted_word_after_qualifier", "SELECT T.\"MIXED\"", "\"MIXED\"", true},
    {"quoted_word_with_doubled_quote", "SELECT \"A\"\"B\" FROM T", "\"A\"\"B\"", true},
    {"quoted_word_whole_identifier_only", "SELECT \"MIXED NAME\"", "\"MIXED\"", false},
    {"quoted_word_not_in_literal", "SELECT '\"MIXED\"'", "\"MIXED\"", false},
    {"quoted_word_not_in_comment", "SELECT A /* \"MIXED\" */", "\"MIXED\"", false},
};

// Each test is named after its row, as
// Parse/WordSearch.FindsWholeWordsOutsideQuotesAndComments/word_in_list.
INSTANTIATE_TEST_SUITE_P(Parse, WordSearch, ::testing::ValuesIn(kWordCases),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------------ calls

struct CallCase {
    std::string name;
    std::string text;
    // A call needs an opening bracket after the name, with only blanks, line breaks or comments in
    // between; "SELECT MIN, B" has a comma there instead.
    std::string function;
    bool expected;
};

class CallSearch : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallSearch, FindsCallsOutsideQuotesAndComments)
{
    const CallCase& c = GetParam();
    // The name is matched whole, as in ContainsWord: MAX is found in neither MAXVALUE(A, B) nor
    // XMAX(A), since an identifier character touches it.
    EXPECT_EQ(ContainsCall(c.text, c.function), c.expected);
}

const CallCase kCallCases[] = {
    {"call", "SELECT COUNT(*)", "COUNT", true},
    {"blank_before_bracket", "SELECT COUNT (*)", "COUNT", true},
    {"line_break_before_bracket", "SELECT MAX\r\n(A)", "MAX", true},
    {"comment_before_bracket", "SELECT MAX /* largest */ (A)", "MAX", true},
    {"call_inside_expression", "SELECT 1 + SUM(A)", "SUM", true},
    {"column_named_like_function", "SELECT MIN, B", "MIN", false},
    {"longer_function_name", "SELECT MAXVALUE(A, B)", "MAX", false},
    {"identifier_character_before", "SELECT XMAX(A)", "MAX", false},
    {"empty_name", "SELECT A(1)", "", false},

    // Quoted text and comments hold no calls.
    {"not_in_literal", "SELECT 'COUNT(*)' AS F", "COUNT", false},
    {"not_in_quoted_alias", "SELECT A AS \"SUM(A)\"", "SUM", false},
    {"not_in_block_comment", "SELECT A /* COUNT(*) */", "COUNT", false},
    {"not_in_line_comment", "SELECT A -- MAX(A)\r\n     , B", "MAX", false},
};

// The prefix Parse is shared by every suite of this file; the suite names keep the full test names
// apart.
INSTANTIATE_TEST_SUITE_P(Parse, CallSearch, ::testing::ValuesIn(kCallCases),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------- select list items

struct CountCase {
    std::string name;
    // A select list beginning with the SELECT keyword; the keyword alone and the empty text both
    // count zero items.
    std::string select;
    int expected;
};

class SelectColumnCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SelectColumnCount, CountsTopLevelItems)
{
    const CountCase& c = GetParam();
    // Only commas outside brackets, literals, quoted identifiers and comments split items. In
    // "SELECT COALESCE(A, B), SUBSTRING(C FROM 1 FOR 2)" only the comma at bracket depth zero
    // counts, giving 2.
    EXPECT_EQ(CountSelectColumns(c.select), c.expected);
}

// "stray_close_bracket" expects a bracket that closes nothing to leave the next comma at the top
// level. In "quote_in_comment" the apostrophe inside a comment opens no literal, so the comma
// after the comment still splits.
const CountCase kCountCases[] = {
    {"one", "SELECT A", 1},
    {"two", "SELECT A, B", 2},
    {"designed_lines", "SELECT rf.A\r\n     , rf.B\r\n     , f.C AS C2", 3},
    {"keyword_only", "SELECT", 0},
    {"empty", "", 0},
    {"commas_in_brackets", "SELECT COALESCE(A, B), SUBSTRING(C FROM 1 FOR 2)", 2},
    {"stray_close_bracket", "SELECT A), B", 2},
    {"comma_in_literal", "SELECT 'a,b', C", 2},
    {"comma_in_literal_with_doubled_quote", "SELECT 'it''s, ok', C", 2},
    {"comma_in_quoted_identifier", "SELECT \"A,B\", C", 2},
    {"comma_in_block_comment", "SELECT A /* , B */, C", 2},
    {"comma_in_line_comment", "SELECT A -- , B\r\n     , C", 2},
    {"quote_in_comment", "SELECT A /* it's */, B", 2},
};

INSTANTIATE_TEST_SUITE_P(Parse, SelectColumnCount, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------ first token

struct TokenCase {
    std::string name;
    std::string text;
    // The token itself, quotes included when it is a quoted identifier; empty when the text holds
    // only blanks and comments.
    std::string token;
    std::string rest;
};

class FirstTokenOf : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FirstTokenOf, SplitsTokenAndRest)
{
    const TokenCase& c = GetParam();
    // FirstToken returns two parts, bound here as token and rest.
    const auto [token, rest] = FirstToken(c.text);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(rest, c.rest);
}

// Leading blanks and comments are skipped. A token ends at a blank or at the start of a comment. A
// quoted identifier is one token even across blanks or doubled quotes, and an unterminated one
// runs to the end of the text.
const TokenCase kTokenCases[] = {
    {"token_and_rest", "CUSTOMERS C", "CUSTOMERS", "C"},
    {"blanks_around", "  CUSTOMERS \r\n  C  ", "CUSTOMERS", "C"},
    {"only_token", "CUSTOMERS", "CUSTOMERS", ""},
    {"empty", "", "", ""},
    {"quoted_identifier_with_blank", "\"My Table\" M", "\"My Table\"", "M"},
    {"quoted_identifier_with_doubled_quote", "\"A\"\"B\" X", "\"A\"\"B\"", "X"},
    {"unterminated_quoted_identifier", "\"A B", "\"A B", ""},
    {"leading_block_comment", "/* c */ T A", "T", "A"},
    {"leading_line_comment", "-- c\r\nT A", "T", "A"},
    {"token_ends_at_comment", "T/* c */A", "T", "/* c */A"},
    {"only_comment", " /* c */ ", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Parse, FirstTokenOf, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------ single relation

struct RelationCase {
    std::string name;
    // The whole clause, FROM keyword included.
    std::string from;
    // Whether SingleFromRelation is expected to return a value at all.
    bool single;
    std::string relation;
    // Empty when there is none; AS is dropped in any letter case, and the names keep their case.
    std::string alias;
};

class SingleRelation : public ::testing::TestWithParam<RelationCase> {};

TEST_P(SingleRelation, ReadsRelationAndAlias)
{
    const RelationCase& c = GetParam();
    const std::optional<FromRelation> r = SingleFromRelation(c.from);
    // ASSERT stops the test when the presence differs, so the relation and alias are compared only
    // when a single relation was both expected and found.
    ASSERT_EQ(r.has_value(), c.single);
    if (r) {
        EXPECT_EQ(r->relation, c.relation);
        EXPECT_EQ(r->alias, c.alias);
    }
}

// Joins, comma lists, derived tables, procedure calls and clauses with no relation all give no
// value. For "FROM CUSTOMERS AS C" the relation is CUSTOMERS and the alias C.
const RelationCase kRelationCases[] = {
    {"relation", "FROM CUSTOMERS", true, "CUSTOMERS", ""},
    {"alias", "FROM CUSTOMERS C", true, "CUSTOMERS", "C"},
    {"as_alias", "FROM CUSTOMERS AS C", true, "CUSTOMERS", "C"},
    {"lower_case_as", "from customers as c", true, "customers", "c"},
    {"line_breaks", "FROM\r\n  CUSTOMERS\r\n  C\r\n", true, "CUSTOMERS", "C"},
    {"quoted_relation", "FROM \"My Table\" t", true, "\"My Table\"", "t"},
    {"join", "FROM ORDERS O JOIN CUSTOMERS C ON C.CUST_ID = O.CUST_ID", false, "", ""},
    {"left_join_on_next_line", "FROM RDB$RELATION_FIELDS rf\r\nLEFT JOIN RDB$FIELDS f ON f.X = rf.X", false, "", ""},
    {"list", "FROM ORDERS, CUSTOMERS", false, "", ""},
    {"derived_table", "FROM (SELECT 1 AS A FROM RDB$DATABASE) D", false, "", ""},
    {"procedure_call", "FROM P(1)", false, "", ""},
    {"keyword_only", "FROM", false, "", ""},
    {"only_comment", "FROM /* nothing */", false, "", ""},

    // Quoted text and comments neither join nor list.
    {"comma_in_comment", "FROM T /* , U */", true, "T", ""},
    {"join_in_line_comment", "FROM T -- JOIN U\r\n", true, "T", ""},
    {"alias_after_comment", "FROM T /* the table */ X", true, "T", "X"},
    {"bracket_in_quoted_relation", "FROM \"A(B)\" X", true, "\"A(B)\"", "X"},
    {"comma_in_quoted_relation", "FROM \"A,B\"", true, "\"A,B\"", ""},
    {"join_in_quoted_relation", "FROM \"JOIN\" J", true, "\"JOIN\"", "J"},
};

// Named as Parse/SingleRelation.ReadsRelationAndAlias/<row name>.
INSTANTIATE_TEST_SUITE_P(Parse, SingleRelation, ::testing::ValuesIn(kRelationCases),
                         [](const auto& info) { return info.param.name; });

} // namespace
