/*
 * Finds and rewrites the clauses of SELECT text by scanning characters instead of parsing the
 * grammar. ScanTopLevel passes over literals, quoted identifiers, comments and parenthesized text
 * and reports word boundaries; FindKeyword and FindClauseEnd build on it for Locate, which gives a
 * clause from its keyword to the first end keyword, and the GetSQL and SetSQL functions read and
 * replace sections through it. A second scanner, ScanCode, follows the server's quoting (doubled
 * quotes, "--" comments) for the word searches used to derive keys. The condition and ordering
 * helpers build WHERE and ORDER BY text from lists.
 */
#include "dataset/IB_Parse.h"

#include <initializer_list>
#include <string_view>

using varnel::db::JoinLines;
using varnel::db::SameText;
using varnel::db::Trim;
using varnel::db::UpperCase;

namespace {

constexpr std::size_t npos = std::string::npos;
const char* const CRLF = "\r\n";

bool IsDelimiter(char C)
{
    // A blank or any control byte, a parenthesis or a semicolon ends a word.
    return static_cast<unsigned char>(C) <= ' ' || C == '(' || C == ')' || C == ';';
}

bool IsBlockCommentAt(const std::string& S, std::size_t I)
{
    return I + 1 < S.size() && S[I] == '/' && S[I + 1] == '*';
}

bool IsLineCommentAt(const std::string& S, std::size_t I)
{
    return I + 1 < S.size() && S[I] == '/' && S[I + 1] == '/';
}

bool IsCommentAt(const std::string& S, std::size_t I)
{
    return IsBlockCommentAt(S, I) || IsLineCommentAt(S, I);
}

// Position after the literal or quoted identifier that starts at i; an
// unterminated one runs to the end. A doubled quote inside simply reads as
// two adjacent quoted runs, which skips the same text.
std::size_t SkipQuoted(const std::string& S, std::size_t I)
{
    // Finds the next copy of the opening character, so "'it''s'" is read as two adjacent runs
    // ending at the same place.
    std::size_t j = S.find(S[I], I + 1);
    return j == npos ? S.size() : j + 1;
}

// Position after the comment that starts at i: "/* */" up to its end,
// "//" up to (not including) the line break.
std::size_t SkipComment(const std::string& S, std::size_t I)
{
    if (IsBlockCommentAt(S, I)) {
        std::size_t j = S.find("*/", I + 2);
        return j == npos ? S.size() : j + 2;
    }
    // A line comment ends before its line break, so the break is still seen as a delimiter
    // afterwards.
    std::size_t j = S.find_first_of("\r\n", I + 2);
    return j == npos ? S.size() : j;
}

// Calls visit(pos, boundary) for every character of s from `from` on that
// lies outside literals, quoted identifiers, comments and parentheses;
// `boundary` tells whether a word may start there. Stops when visit
// returns true. Parentheses themselves are not visited; a ")" without its
// "(" is passed over.
template <class TVisit>
void ScanTopLevel(const std::string& S, std::size_t From, TVisit&& Visit)
{
    int depth = 0;
    // The first position counts as a word start at the text's start or after a delimiter.
    bool boundary = From == 0 || IsDelimiter(S[From - 1]);
    std::size_t i = From;
    while (i < S.size()) {
        char c = S[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(S, i);
            // After a literal the boundary is false, so a word glued to a closing quote is not a
            // keyword start.
            boundary = false;
            continue;
        }
        if (IsCommentAt(S, i)) {
            i = SkipComment(S, i);
            // A comment separates words, so a keyword right after it is a word start.
            boundary = true;
            continue;
        }
        if (c == '(') {
            ++depth;
            boundary = true;
            ++i;
            continue;
        }
        if (c == ')') {
            // Depth never goes below zero, so an unmatched ")" does not hide the rest of the text.
            if (depth > 0)
                --depth;
            boundary = true;
            ++i;
            continue;
        }
        // Only depth-zero characters reach the visitor; text inside parentheses, such as a
        // subselect's FROM, is never matched.
        if (depth == 0 && Visit(i, boundary))
            return;
        boundary = IsDelimiter(c);
        ++i;
    }
}

// Whether keyword kw stands at i as a whole word (the left side is the
// caller's `boundary`).
bool WordAt(const std::string& S, std::size_t I, bool Boundary, std::string_view Kw)
{
    // Boundary covers the left side; the right side is checked here as text end, a delimiter or a
    // comment start. Only ASCII letters are upper-cased, so Kw must be upper case. Example: "from
    // x" matches FROM, "FROMX" does not.
    if (!Boundary || I + Kw.size() > S.size())
        return false;
    for (std::size_t k = 0; k < Kw.size(); ++k) {
        char c = S[I + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != Kw[k])
            return false;
    }
    std::size_t after = I + Kw.size();
    return after == S.size() || IsDelimiter(S[after]) || IsCommentAt(S, after);
}

struct Range {
    std::size_t start = npos;
    std::size_t end = npos;
    // An empty range has start at npos and contains no position.
    bool contains(std::size_t P) const { return start != npos && P >= start && P < end; }
};

// First top-level occurrence of kw at or after `from` that is not inside
// `excluded`; npos if none.
std::size_t FindKeyword(const std::string& S, std::size_t From, std::string_view Kw, Range Excluded = {})
{
    std::size_t found = npos;
    ScanTopLevel(S, From, [&](std::size_t I, bool Boundary) {
        if (Excluded.contains(I) || !WordAt(S, I, Boundary, Kw))
            return false;
        found = I;
        return true;
    });
    return found;
}

// First top-level end keyword (or ";") at or after `from`; the text's end
// if none.
std::size_t FindClauseEnd(const std::string& S, std::size_t From, std::initializer_list<std::string_view> Ends)
{
    // Without any end keyword or ";", the clause runs to the text's end.
    std::size_t found = S.size();
    ScanTopLevel(S, From, [&](std::size_t I, bool Boundary) {
        if (S[I] == ';') {
            found = I;
            return true;
        }
        for (auto kw : Ends)
            if (WordAt(S, I, Boundary, kw)) {
                found = I;
                return true;
            }
        return false;
    });
    return found;
}

SQLClause MakeClause(const std::string& S, std::size_t Start, std::size_t End)
{
    SQLClause c;
    c.start = Start;
    c.end = End;
    // start and end are raw positions, start at the keyword and end exclusive at the next clause's
    // keyword or ";", while text is trimmed.
    c.text = Trim(S.substr(Start, End - Start));
    return c;
}

SQLClause Locate(const std::string& S, std::string_view Kw, std::initializer_list<std::string_view> Ends, Range Excluded = {})
{
    std::size_t start = FindKeyword(S, 0, Kw, Excluded);
    if (start == npos)
        return {};
    // The search for the end starts after the keyword itself, so a keyword never ends its own
    // clause.
    return MakeClause(S, start, FindClauseEnd(S, start + Kw.size(), Ends));
}

Range UnionRange(const std::string& S)
{
    // The union part is excluded for FROM, WHERE, GROUP and HAVING, so when the first select lacks
    // one of these, the second select's clause after UNION is not taken.
    SQLClause u = GetSQLUnion(S);
    if (!u.found())
        return {};
    return {u.start, u.end};
}

bool ContainsText(const std::string& S, std::string_view Part)
{
    return S.find(Part) != npos;
}

bool NeedsWrapping(const std::string& Rest, const std::string& C)
{
    // Wrapping is needed when either side contains "//" or the letters OR anywhere, as a
    // substring; a column named COLOR also triggers it.
    return ContainsText(Rest, "//") || ContainsText(C, "//") || ContainsText(UpperCase(Rest), "OR") ||
           ContainsText(UpperCase(C), "OR");
}

// Copies the text with every comment replaced by one blank; literals and
// quoted identifiers are copied unchanged.
std::string RemoveComments(const std::string& S)
{
    std::string r;
    std::size_t i = 0;
    while (i < S.size()) {
        char c = S[i];
        if (c == '\'' || c == '"') {
            std::size_t j = SkipQuoted(S, i);
            r.append(S, i, j - i);
            i = j;
            continue;
        }
        if (IsCommentAt(S, i)) {
            i = SkipComment(S, i);
            // A comment becomes one blank so the words on either side stay apart.
            r += ' ';
            continue;
        }
        r += c;
        ++i;
    }
    return r;
}

// Splits at every "," outside literals, quoted identifiers and parentheses
// (comments are gone by now).
IB_StringList SplitOrderColumns(const std::string& S)
{
    IB_StringList parts;
    std::size_t start = 0;
    ScanTopLevel(S, 0, [&](std::size_t I, bool) {
        if (S[I] == ',') {
            parts.push_back(S.substr(start, I - start));
            start = I + 1;
        }
        return false;
    });
    // The text after the last comma is the final piece; text without commas gives one piece.
    parts.push_back(S.substr(start));
    return parts;
}

// First top-level whole word kw after the first character; npos if none.
std::size_t FindWordAfterFirst(const std::string& S, std::string_view Kw)
{
    std::size_t found = npos;
    ScanTopLevel(S, 0, [&](std::size_t I, bool Boundary) {
        // A match at position 0 is skipped, so a column that itself starts with the keyword stays
        // the column.
        if (I == 0 || !WordAt(S, I, Boundary, Kw))
            return false;
        found = I;
        return true;
    });
    return found;
}

// --- the word rules (server reading, see the header) ---


// "/* */", "//" or the server's own "--" line comment starts at i.
bool IsCodeCommentAt(const std::string& S, std::size_t I)
{
    // The server's "--" comment is added to the two comment forms the clause scanner knows.
    return IsCommentAt(S, I) || (I + 1 < S.size() && S[I] == '-' && S[I + 1] == '-');
}

// Position after the literal or quoted identifier that starts at i, a
// doubled quote inside it included; an unterminated one runs to the end.
std::size_t QuotedEnd(const std::string& S, std::size_t I)
{
    const char quote = S[I];
    for (std::size_t j = I + 1; j < S.size(); ++j) {
        if (S[j] != quote)
            continue;
        // A doubled quote is part of the name or literal and does not end it.
        if (j + 1 < S.size() && S[j + 1] == quote) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return S.size();
}

// Position of the first byte at or after i that is neither white space nor
// part of a comment.
std::size_t SkipBlanksAndComments(const std::string& S, std::size_t I)
{
    while (I < S.size()) {
        if (static_cast<unsigned char>(S[I]) <= ' ')
            ++I;
        else if (IsCodeCommentAt(S, I))
            I = SkipComment(S, I);
        else
            break;
    }
    return I;
}

// Calls visit(i, end) for every piece of s from `from` on that the server
// reads as statement text: a quoted identifier [i, end), or a single byte
// (end == i + 1) outside literals, quoted identifiers and comments. Stops
// when visit returns true. Literals and comments are passed over.
template <class TVisit>
void ScanCode(const std::string& S, std::size_t From, TVisit&& Visit)
{
    std::size_t i = From;
    while (i < S.size()) {
        // Only single-quoted literals are skipped; a double-quoted identifier is handed to the
        // visitor as one piece.
        if (S[i] == '\'') {
            i = QuotedEnd(S, i);
            continue;
        }
        if (IsCodeCommentAt(S, i)) {
            i = SkipComment(S, i);
            continue;
        }
        const std::size_t end = S[i] == '"' ? QuotedEnd(S, i) : i + 1;
        if (Visit(i, end))
            return;
        i = end;
    }
}

// [i, end) is bounded by non-identifier bytes (or the text's ends).
bool IsWholeWord(const std::string& S, std::size_t I, std::size_t End)
{
    // Identifier characters on either side mean the match is part of a longer word.
    return (I == 0 || !varnel::db::IsIdentifierChar(S[I - 1])) && (End >= S.size() || !varnel::db::IsIdentifierChar(S[End]));
}

bool ParseCount(const std::string& Text, int& Out)
{
    // At most nine digits keeps v within int, since 999999999 is below 2^31.
    if (Text.empty() || Text.size() > 9)
        return false;
    int v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    Out = v;
    return true;
}

} // namespace

// ---------------------------------------------------------------- location

SQLClause GetSQLSelect(const std::string& S)
{
    std::size_t i = 0;
    while (i < S.size()) {
        // Leading blanks, comments and opening parentheses are skipped, so "(SELECT ...)" is
        // found; SELECT must be the first word.
        if (static_cast<unsigned char>(S[i]) <= ' ' || S[i] == '(')
            ++i;
        else if (IsCommentAt(S, i))
            i = SkipComment(S, i);
        else
            break;
    }
    if (!WordAt(S, i, true, "SELECT"))
        return {};
    // The clause ends at the first top-level later clause keyword or ";".
    return MakeClause(S, i, FindClauseEnd(S, i + 6, {"FROM", "WHERE", "GROUP", "HAVING", "UNION", "PLAN", "ORDER", "ROWS", "FOR"}));
}

SQLClause GetSQLFrom(const std::string& S)
{
    return Locate(S, "FROM", {"WHERE", "GROUP", "HAVING", "UNION", "PLAN", "ORDER", "ROWS", "FOR"}, UnionRange(S));
}

// WHERE also ends at ROWS: ROWS is a reserved word, so a ROWS at the top
// level of a WHERE clause always starts the ROWS clause; letting WHERE run
// over it would put joined conditions and an inserted ORDER BY behind it.
SQLClause GetSQLWhere(const std::string& S)
{
    return Locate(S, "WHERE", {"ORDER", "GROUP", "HAVING", "UNION", "PLAN", "FOR", "ROWS"}, UnionRange(S));
}

SQLClause GetSQLGroup(const std::string& S)
{
    return Locate(S, "GROUP", {"HAVING", "UNION", "PLAN", "ORDER", "ROWS", "FOR"}, UnionRange(S));
}

SQLClause GetSQLHaving(const std::string& S)
{
    return Locate(S, "HAVING", {"UNION", "PLAN", "ORDER", "ROWS", "FOR"}, UnionRange(S));
}

SQLClause GetSQLUnion(const std::string& S)
{
    // UNION runs to PLAN, ORDER, ROWS or FOR, so its text holds the second select's own FROM and
    // WHERE.
    return Locate(S, "UNION", {"PLAN", "ORDER", "ROWS", "FOR"});
}

SQLClause GetSQLPlan(const std::string& S)
{
    return Locate(S, "PLAN", {"ORDER", "ROWS", "FOR"});
}

SQLClause GetSQLOrder(const std::string& S)
{
    return Locate(S, "ORDER", {"FOR", "ROWS"});
}

SQLClause GetSQLForUpdate(const std::string& S)
{
    // The FOR clause stops at WITH or LOCK. Example: "FOR UPDATE WITH LOCK" gives the clause "FOR
    // UPDATE".
    return Locate(S, "FOR", {"WITH", "LOCK"});
}

SQLClause GetSQLClause(SQLSection Section, const std::string& Sql)
{
    switch (Section) {
    case SQLSection::Select: return GetSQLSelect(Sql);
    case SQLSection::From: return GetSQLFrom(Sql);
    case SQLSection::Where: return GetSQLWhere(Sql);
    case SQLSection::Group: return GetSQLGroup(Sql);
    case SQLSection::Having: return GetSQLHaving(Sql);
    case SQLSection::Union: return GetSQLUnion(Sql);
    case SQLSection::Plan: return GetSQLPlan(Sql);
    case SQLSection::Order: return GetSQLOrder(Sql);
    case SQLSection::ForUpdate: return GetSQLForUpdate(Sql);
    }
    return {};
}

std::array<SQLClause, 9> GetSQLClauses(const std::string& Sql)
{
    std::array<SQLClause, 9> all;
    // This relies on SQLSection values 1 to 9 naming Select through ForUpdate in order.
    for (int n = 1; n <= 9; ++n)
        all[n - 1] = GetSQLClause(static_cast<SQLSection>(n), Sql);
    return all;
}

// ------------------------------------------------------------- replacement

std::size_t SQLInsertionPoint(SQLSection Section, const std::string& Sql)
{
    // A missing clause goes after the nearest earlier section that exists. Example: with no WHERE,
    // it goes at the end of FROM; with nothing before it, at position 0.
    for (int n = static_cast<int>(Section) - 1; n >= 1; --n) {
        SQLClause c = GetSQLClause(static_cast<SQLSection>(n), Sql);
        if (c.found())
            return c.end;
    }
    return 0;
}

std::string SetSQLClause(SQLSection Section, const std::string& Sql, const std::string& Clause)
{
    const std::string newClause = Trim(Clause);
    SQLClause c = GetSQLClause(Section, Sql);
    std::size_t s;
    std::size_t e;
    if (c.found()) {
        s = c.start;
        e = c.end;
    } else {
        // Removing a clause that is not there returns the text unchanged.
        if (newClause.empty())
            return Sql;
        s = e = SQLInsertionPoint(Section, Sql);
    }
    // Both sides are trimmed and joined with line breaks; an empty new clause removes the old one,
    // leaving one line break in its place.
    std::string r = Trim(Sql.substr(0, s));
    r += CRLF;
    if (!newClause.empty()) {
        r += newClause;
        r += CRLF;
    }
    r += Trim(Sql.substr(e));
    return r;
}

std::string SetSQLSelect(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Select, Sql, Clause); }
std::string SetSQLFrom(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::From, Sql, Clause); }
std::string SetSQLWhere(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Where, Sql, Clause); }
std::string SetSQLGroup(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Group, Sql, Clause); }
std::string SetSQLHaving(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Having, Sql, Clause); }
std::string SetSQLUnion(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Union, Sql, Clause); }
std::string SetSQLPlan(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Plan, Sql, Clause); }
std::string SetSQLOrder(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::Order, Sql, Clause); }
std::string SetSQLForUpdate(const std::string& Sql, const std::string& Clause) { return SetSQLClause(SQLSection::ForUpdate, Sql, Clause); }

// -------------------------------------------------------------- conditions

std::string AddWhereClause(const std::string& Where, const std::string& Condition)
{
    const std::string c = Trim(Condition);
    if (c.empty())
        return Where;
    const std::string w = Trim(Where);
    if (w.empty())
        return "WHERE " + c;
    // The first six characters, WHERE and the following one, are dropped. Example: "WHERE A = 1"
    // plus "B = 2" gives "WHERE A = 1" then "\r\n  AND B = 2".
    const std::string rest = w.size() > 6 ? w.substr(6) : std::string();
    if (!NeedsWrapping(rest, c))
        return w + "\r\n  AND " + c;
    // With wrapping, the old conditions are put in parentheses so the AND binds the whole of them,
    // e.g. "A = 1 OR A = 3" keeps its OR inside.
    return " WHERE (\r\n      " + rest + "\r\n      )\r\n  AND " + c;
}

std::string AddWhereClauseHigh(const std::string& Where, const std::string& Condition)
{
    const std::string c = Trim(Condition);
    if (c.empty())
        return Where;
    const std::string w = Trim(Where);
    if (w.empty())
        return "WHERE " + c;
    const std::string rest = Trim(w.size() > 6 ? w.substr(6) : std::string());
    // Here the new condition comes first, ahead of the existing ones.
    if (!NeedsWrapping(rest, c))
        return "WHERE " + c + "\r\n  AND " + rest;
    return "WHERE ( " + c + " ) \r\n  AND  ( " + rest + "\r\n)";
}

std::string ProcessSQLWhereStrings(const IB_StringList& List, const std::string& Where, bool InFront)
{
    std::string result = Where;
    std::string group;
    int depth = 0;
    bool pending = false;
    // "(" and ")" lines form groups; inside a group, conditions are joined by AND unless an AND or
    // OR line stands between. Example: "(", "A=1", "OR", "B=2", ")", "C=3" adds "(A=1 OR B=2)" and
    // then "C=3" as two conditions.
    for (const auto& line : List) {
        std::string entry = Trim(line);
        if (entry.empty())
            continue;
        if (entry == "(") {
            ++depth;
            if (pending) {
                entry = " AND " + entry;
                pending = false;
            }
        } else if (entry == ")") {
            --depth;
            pending = true;
        } else if (depth > 0) {
            if (SameText(entry, "AND") || SameText(entry, "OR")) {
                entry = " " + UpperCase(entry) + " ";
                pending = false;
            } else if (pending) {
                entry = " AND " + entry;
            } else {
                pending = true;
            }
        }
        // A ")" without its "(" makes depth negative; the loop stops and the check below throws.
        if (depth < 0)
            break;
        group += entry;
        if (depth == 0) {
            result = InFront ? AddWhereClauseHigh(result, group) : AddWhereClause(result, group);
            group.clear();
            pending = false;
        }
    }
    // An unclosed or unopened group makes the whole list invalid, and the message lists every
    // line.
    if (depth != 0)
        throw varnel::db::EIB_Error("Invalid syntax: extra or missing parenthesis:\r\n" + JoinLines(List));
    return result;
}

// ---------------------------------------------------------------- ordering

std::string GetOrderingSQL(const IB_StringList& OrderingItems, int ItemNo)
{
    if (ItemNo == 0)
        return {};
    // A negative item number picks the text after ";" in the item's value, a positive one the text
    // before. Example: "Name=NAME;NAME DESC" gives NAME for 1 and NAME DESC for -1. The long long
    // keeps the negation of the lowest int in range.
    const long long n = ItemNo < 0 ? -static_cast<long long>(ItemNo) : ItemNo;
    if (n > static_cast<long long>(OrderingItems.size()))
        return {};
    const std::string value = SplitNameValue(OrderingItems[static_cast<std::size_t>(n - 1)]).value;
    const std::size_t p = FindOutsideQuotes(value, ';');
    if (ItemNo > 0)
        return Trim(p == npos ? value : value.substr(0, p));
    // Without ";", a negative item has no text.
    if (p == npos)
        return {};
    return Trim(value.substr(p + 1));
}

std::string StripOrderByKeywords(const std::string& OrderSection)
{
    std::string o = Trim(OrderSection);
    // Five characters are dropped, then two more after trimming, without checking that they are
    // ORDER and BY.
    o = Trim(o.size() > 5 ? o.substr(5) : std::string());
    o = Trim(o.size() > 2 ? o.substr(2) : std::string());
    return o;
}

std::string OrderingText(const IB_StringList& OrderingItems, int ItemNo, const std::string& Sql)
{
    if (ItemNo != 0)
        return GetOrderingSQL(OrderingItems, ItemNo);
    return StripOrderByKeywords(GetSQLOrder(Sql).text);
}

NocaseLookup NocaseFromColumnAttributes(const IB_StringList& ColumnAttributes)
{
    // The lines are copied into the lookup, so it does not depend on the list it came from.
    return [lines = ColumnAttributes](const std::string& Column) -> std::optional<std::string> {
        auto value = ValueOfName(lines, Column);
        if (!value)
            return std::nullopt;
        return LinkParam(*value, "NOCASE");
    };
}

OrderByRewrite RewriteOrderBy(const std::string& Text, const NocaseLookup& Nocase)
{
    // Comments are removed and control bytes blanked before splitting; trailing semicolons are
    // dropped.
    std::string o = RemoveComments(Text);
    for (char& c : o)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    o = Trim(o);
    while (!o.empty() && o.back() == ';') {
        o.pop_back();
        o = Trim(o);
    }

    OrderByRewrite r;
    if (o.empty())
        return r;
    for (const auto& raw : SplitOrderColumns(o)) {
        std::string part = Trim(raw);
        std::string nulls;
        // NULLS FIRST or NULLS LAST is taken out before ASC and DESC are looked for; NULLS without
        // either word only removes NULLS itself.
        std::size_t k = FindWordAfterFirst(part, "NULLS");
        if (k != npos) {
            std::size_t j = k + 5;
            while (j < part.size() && static_cast<unsigned char>(part[j]) <= ' ')
                ++j;
            std::size_t cut = k + 5;
            if (WordAt(part, j, true, "FIRST")) {
                nulls = "FIRST";
                cut = j + 5;
            } else if (WordAt(part, j, true, "LAST")) {
                nulls = "LAST";
                cut = j + 4;
            }
            part = part.substr(0, k) + part.substr(cut);
        }
        // Everything from ASC or DESC on is cut. Example: "NAME DESC NULLS LAST" gives "ORDER BY
        // NAME DESC NULLS LAST" and the item "NAME=DESC".
        k = FindWordAfterFirst(part, "ASC");
        if (k != npos)
            part = part.substr(0, k);
        bool descending = false;
        k = FindWordAfterFirst(part, "DESC");
        if (k != npos) {
            part = part.substr(0, k);
            descending = true;
        }
        std::string column = Trim(part);
        if (column.empty())
            continue;
        // The NOCASE lookup may replace the column text; a blank replacement is ignored.
        if (Nocase) {
            if (auto replacement = Nocase(column)) {
                std::string rep = Trim(*replacement);
                if (!rep.empty())
                    column = rep;
            }
        }
        r.section += r.orderingColumns.empty() ? "ORDER BY " : "\r\n       , ";
        r.section += column;
        r.section += descending ? " DESC" : " ASC";
        if (!nulls.empty())
            r.section += " NULLS " + nulls;
        r.orderingColumns.push_back(column + (descending ? "=DESC" : "=ASC"));
    }
    return r;
}

int OrderingLinkItemNo(const std::string& LinkValue)
{
    // A bare number or an ITEM parameter is accepted; anything else gives -1, which never matches
    // a positive item.
    int n = -1;
    if (ParseCount(Trim(LinkValue), n))
        return n;
    if (auto item = LinkParam(LinkValue, "ITEM"); item && ParseCount(*item, n))
        return n;
    return -1;
}

std::optional<std::string> OrderingLinkColumn(const IB_StringList& OrderingLinks, int ItemNo)
{
    if (ItemNo == 0)
        return std::nullopt;
    const long long n = ItemNo < 0 ? -static_cast<long long>(ItemNo) : ItemNo;
    for (const auto& line : OrderingLinks) {
        IB_NameValue nv = SplitNameValue(line);
        // Links are matched against the item number's absolute value, and the first matching
        // link's name is returned.
        if (nv.hasValue && OrderingLinkItemNo(nv.value) == n)
            return Trim(nv.name);
    }
    return std::nullopt;
}

// ------------------------------------------------------------------- words

bool ContainsWord(const std::string& Text, const std::string& Word)
{
    if (Word.empty())
        return false;
    // A word starting with a quote is treated as a quoted identifier.
    const bool quotedWord = Word.front() == '"';
    bool found = false;
    ScanCode(Text, 0, [&](std::size_t I, std::size_t End) {
        // A quoted identifier matches only a quoted word, whole.
        if ((Text[I] == '"') != quotedWord)
            return false;
        // The comparison is case-sensitive; DefineKey passes upper-cased text and words. An
        // unquoted word is compared by prefix and then needs identifier-free neighbours.
        if (quotedWord ? Text.compare(I, End - I, Word) != 0 : Text.compare(I, Word.size(), Word) != 0)
            return false;
        found = IsWholeWord(Text, I, I + Word.size());
        return found;
    });
    return found;
}

bool ContainsCall(const std::string& Text, const std::string& Name)
{
    if (Name.empty())
        return false;
    bool found = false;
    ScanCode(Text, 0, [&](std::size_t I, std::size_t End) {
        // Only unquoted bytes whose left neighbour is no identifier character can start the name,
        // and a "(" must follow after blanks or comments. Example: "COUNT (*)" matches, "COUNTRY"
        // and "MYCOUNT(" do not.
        if (End != I + 1 || Text.compare(I, Name.size(), Name) != 0 || (I > 0 && varnel::db::IsIdentifierChar(Text[I - 1])))
            return false;
        const std::size_t j = SkipBlanksAndComments(Text, I + Name.size());
        found = j < Text.size() && Text[j] == '(';
        return found;
    });
    return found;
}

int CountSelectColumns(const std::string& Select)
{
    // Scanning starts after SELECT; text of six characters or fewer counts zero, otherwise it is
    // the number of depth-zero commas plus one.
    if (Select.size() <= 6)
        return 0;
    int depth = 0;
    int count = 1;
    ScanCode(Select, 6, [&](std::size_t I, std::size_t End) {
        if (End != I + 1)
            return false;
        const char c = Select[I];
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (c == ',' && depth == 0)
            ++count;
        return false;
    });
    return count;
}

std::pair<std::string, std::string> FirstToken(const std::string& Text)
{
    const std::size_t start = SkipBlanksAndComments(Text, 0);
    std::size_t end = start;
    // A quoted identifier is read whole, doubled quotes included; an unquoted token stops at a
    // blank or a comment.
    if (end < Text.size() && Text[end] == '"') {
        end = QuotedEnd(Text, end);
    } else {
        while (end < Text.size() && static_cast<unsigned char>(Text[end]) > ' ' && !IsCodeCommentAt(Text, end))
            ++end;
    }
    return {Text.substr(start, end - start), Trim(Text.substr(end))};
}

std::optional<FromRelation> SingleFromRelation(const std::string& From)
{
    // The four characters of FROM are dropped.
    const std::string relations = Trim(From.size() > 4 ? From.substr(4) : std::string());
    const std::string upper = UpperCase(relations);
    bool several = false;
    ScanCode(upper, 0, [&](std::size_t I, std::size_t End) {
        if (End != I + 1)
            return false;
        // JOIN must stand between single blanks or the text ends; a comma or "(" also means more
        // than one relation.
        const bool join = upper.compare(I, 4, "JOIN") == 0 && (I == 0 || upper[I - 1] == ' ') &&
                          (I + 4 == upper.size() || upper[I + 4] == ' ');
        several = join || upper[I] == ',' || upper[I] == '(';
        return several;
    });
    if (several)
        return std::nullopt;
    auto [relation, rest] = FirstToken(relations);
    if (relation.empty())
        return std::nullopt;
    auto [alias, more] = FirstToken(rest);
    // An optional AS before the alias is skipped.
    if (SameText(alias, "AS"))
        alias = FirstToken(more).first;
    return FromRelation{relation, alias};
}
