// The SQL clause parser of the dataset layer and the assembly steps built
// on it: statement texts come from settings files and user input.
// Input: line 1 a clause text, line 2 an ordering item number, the rest a
// statement; its lines also serve as where-condition and ordering lists.
// Properties: a found clause lies inside the text, in section order, and
// its text is what the text holds there; replacing a clause by its own
// text finds the same clause text again; nothing but the documented
// syntax error is raised. The word functions: a literal, quoted
// identifier or comment put before the text adds no word, call or select
// item (the word is line 1's identifier characters); the first token lies
// in the text and the rest ends it; a single FROM relation and its alias
// are in the clause.
#include "FuzzSupport.h"
#include "dataset/IB_Parse.h"

#include <cstdlib>
#include <string>

using varnel::db::EIB_Error;
using varnel::db::SplitLines;
using varnel::db::Trim;
using varnel::db::TrimRight;
using varnel::db::UpperCase;

namespace {

// The word functions against the same text behind quoted text or a comment
// that holds the word: the answers must not change.
void CheckWords(const std::string& sql, const std::string& clause)
{
    const std::string text = UpperCase(sql);
    std::string word;
    for (char c : UpperCase(clause))
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')
            word += c;
    const bool inWord = ContainsWord(text, word);
    const bool inCall = ContainsCall(text, word);
    const std::string hidden[] = {"'" + word + "(' ", "\"" + word + "(\" ", "/* " + word + "( */ ",
                                  "-- " + word + "(\n", "// " + word + "(\r\n"};
    for (const std::string& h : hidden) {
        FUZZ_CHECK(ContainsWord(h + text, word) == inWord, sql);
        FUZZ_CHECK(ContainsCall(h + text, word) == inCall, sql);
    }

    const std::string select = GetSQLSelect(sql).text;
    if (select.size() > 6) {
        const int n = CountSelectColumns(select);
        FUZZ_CHECK(n >= 1, select);
        FUZZ_CHECK(CountSelectColumns(select.substr(0, 6) + " /* , */ '(,' \"(,\" " + select.substr(6)) == n, select);
    }

    const auto [token, rest] = FirstToken(sql);
    FUZZ_CHECK(sql.find(token) != std::string::npos, sql);
    FUZZ_CHECK(TrimRight(sql).ends_with(rest), sql);

    const SQLClause from = GetSQLFrom(sql);
    if (from.found()) {
        if (const auto single = SingleFromRelation(from.text)) {
            FUZZ_CHECK(!single->relation.empty() && from.text.find(single->relation) != std::string::npos, from.text);
            FUZZ_CHECK(from.text.find(single->alias) != std::string::npos, from.text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view in = fuzz::Text(data, size);
    const std::string clause = fuzz::TakeLine(in);
    const int itemNo = std::atoi(fuzz::TakeLine(in).c_str());
    const std::string sql(in);

    const auto clauses = GetSQLClauses(sql);
    for (int s = 1; s <= 9; ++s) {
        const SQLClause& c = clauses[s - 1];
        const auto section = static_cast<SQLSection>(s);
        FUZZ_CHECK(GetSQLClause(section, sql).text == c.text, sql);
        if (c.found()) {
            FUZZ_CHECK(c.start <= c.end && c.end <= sql.size(), sql);
            FUZZ_CHECK(Trim(sql.substr(c.start, c.end - c.start)) == c.text, sql);
        } else {
            FUZZ_CHECK(c.text.empty() && c.end == std::string::npos, sql);
        }
        FUZZ_CHECK(SQLInsertionPoint(section, sql) <= sql.size(), sql);

        std::string replaced = SetSQLClause(section, sql, clause);
        (void)GetSQLClauses(replaced);
        if (c.found()) {
            std::string same = SetSQLClause(section, sql, c.text);
            FUZZ_CHECK(GetSQLClause(section, same).text == c.text, sql);
        }
    }

    const IB_StringList lines = SplitLines(sql);
    try {
        std::string w = ProcessSQLWhereStrings(lines, clauses[2].text, false);
        w = ProcessSQLWhereStrings(lines, w, true);
        (void)SetSQLWhere(sql, w);
    } catch (const EIB_Error&) {
        // Unbalanced brackets in the list: the documented error.
    }
    (void)AddWhereClause(clauses[2].text, clause);
    (void)AddWhereClauseHigh(clauses[2].text, clause);

    (void)GetOrderingSQL(lines, itemNo);
    const OrderByRewrite order = RewriteOrderBy(OrderingText(lines, itemNo, sql), NocaseFromColumnAttributes(lines));
    FUZZ_CHECK(order.section.empty() == order.orderingColumns.empty(), order.section);
    (void)RewriteOrderBy(clause);
    (void)StripOrderByKeywords(clauses[7].text);
    (void)OrderingLinkItemNo(clause);
    (void)OrderingLinkColumn(lines, itemNo);

    CheckWords(sql, clause);
    return 0;
}
