/*
 * Implements the ASCII-only text helpers declared in IB_Text.h: trimming, case folding and
 * comparison, CR LF line joining and splitting, lookup in NAME=VALUE lists, and quoting of
 * identifiers by dialect. None of them fold or classify bytes at or above 0x80, so UTF-8 sequences
 * pass through unchanged. The list helpers build on IndexOfParam and SameText. FormatIdentifier
 * combines IsIdentifierChar, IsReservedWord and QuoteIdentifier.
 */
#include "db/IB_Text.h"

#include <algorithm>
#include <iterator>

namespace varnel::db {

std::string Trim(std::string_view S)
{
    size_t b = 0, e = S.size();
    // Every byte up to and including space counts as blank, so tabs, CR, LF and other control
    // bytes are stripped too. The unsigned cast stops UTF-8 bytes from reading as negative and
    // being stripped. Example: "\t ab \r\n" gives "ab".
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
        --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S)
{
    size_t b = 0;
    while (b < S.size() && static_cast<unsigned char>(S[b]) <= ' ')
        ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S)
{
    size_t e = S.size();
    while (e > 0 && static_cast<unsigned char>(S[e - 1]) <= ' ')
        --e;
    return std::string(S.substr(0, e));
}

std::string UpperCase(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool SameText(std::string_view A, std::string_view B)
{
    // Folding never changes the length, so strings of different sizes can never match and are
    // rejected before the byte loop.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char x = A[i], y = B[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::string JoinLines(const TIB_StringList& Lines)
{
    std::string r;
    // Example: {"a","b"} gives "a\r\nb\r\n", and an empty list gives an empty string.
    for (const auto& l : Lines) {
        r += l;
        r += "\r\n";
    }
    return r;
}

TIB_StringList SplitLines(std::string_view Text)
{
    TIB_StringList r;
    std::string cur;
    size_t i = 0;
    // pending records whether characters arrived since the last break. A trailing break therefore
    // adds no empty line, while consecutive breaks still yield empty lines. Example: "a\r\n\nb"
    // gives {"a","","b"}, "a\n" gives {"a"}, and "" gives an empty list.
    bool pending = false;
    while (i < Text.size()) {
        char c = Text[i];
        if (c == '\r' || c == '\n') {
            r.push_back(cur);
            cur.clear();
            pending = false;
            // A CR directly followed by LF is one break; a lone CR or a lone LF is a break on its
            // own.
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
            pending = true;
        }
        ++i;
    }
    if (pending)
        r.push_back(cur);
    return r;
}

int IndexOfParam(const TIB_StringList& List, std::string_view Name)
{
    for (size_t i = 0; i < List.size(); ++i) {
        const std::string& l = List[i];
        size_t eq = l.find('=');
        // The name is the text before the first "=", and a line without "=" compares as a whole.
        // When names repeat, the first match wins.
        std::string_view n = eq == std::string::npos ? std::string_view(l) : std::string_view(l).substr(0, eq);
        if (SameText(n, Name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ValueOf(const TIB_StringList& List, std::string_view Name)
{
    int i = IndexOfParam(List, Name);
    if (i < 0)
        return {};
    const std::string& l = List[static_cast<size_t>(i)];
    size_t eq = l.find('=');
    // An absent name and a line without "=" both give an empty string. Only the first "=" splits,
    // so "A=b=c" yields "b=c".
    return eq == std::string::npos ? std::string() : l.substr(eq + 1);
}

void SetValueOf(TIB_StringList& List, std::string_view Name, std::string_view Value)
{
    int i = IndexOfParam(List, Name);
    // Only the first matching line is removed; later duplicates stay.
    if (Value.empty()) {
        if (i >= 0)
            List.erase(List.begin() + i);
        return;
    }
    // The line is rewritten with the caller's spelling of the name. Example: Name "HOST" and Value
    // "y" replace "host=x" with "HOST=y".
    std::string line = std::string(Name) + "=" + std::string(Value);
    if (i >= 0)
        List[static_cast<size_t>(i)] = line;
    else
        List.push_back(line);
}

namespace {

// Reserved words of Firebird's SQL (3.0; LOCALTIME and LOCALTIMESTAMP since
// 3.0.4). A name among them is written quoted in dialect 3. RDB$DB_KEY is
// left out: the data layer names the key column with it.
constexpr std::string_view kReserved[] = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
    "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHARACTER",
    "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT",
    "CONSTRAINT", "CORR", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT",
    "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP",
    "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT",
    "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT",
    "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LOCALTIME", "LOCALTIMESTAMP",
    "LONG", "LOWER", "MAX",
    "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO",
    "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER",
    "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY",
    "PROCEDURE", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
    "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
    "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES",
    "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROWS", "ROW_COUNT", "SAVEPOINT", "SCROLL",
    "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE",
    "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO",
    "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING",
    "UPPER", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARIABLE", "VARYING", "VAR_POP",
    "VAR_SAMP", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
};

} // namespace

bool IsReservedWord(std::string_view UpperName)
{
    if (UpperName.empty())
        return false;
    // The comparison is exact, so callers must pass the name already in upper case. The table is
    // searched linearly.
    return std::find(std::begin(kReserved), std::end(kReserved), UpperName) != std::end(kReserved);
}

bool IsQuoted(std::string_view S)
{
    // A single quote character is not quoted text, because each end needs its own quote.
    return S.size() >= 2 && S.front() == '"' && S.back() == '"';
}

std::string Unquote(std::string_view S)
{
    if (!IsQuoted(S))
        return std::string(S);
    std::string r;
    std::string_view inner = S.substr(1, S.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        r += inner[i];
        // A doubled quote inside gives one quote, so "\"a\"\"b\"" gives a"b; a lone inner quote is
        // kept.
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
    }
    return r;
}

std::string FormatIdentifier(int Dialect, std::string_view Name)
{
    // Below dialect 3 names are only upper-cased, never quoted.
    if (Dialect < 3)
        return UpperCase(Name);
    if (Name.empty())
        return "\"\"";
    // A plain name starts with an ASCII upper-case letter and goes on with upper-case letters,
    // digits, "_" or "$". In dialect 3, NAME stays NAME, while name, the reserved ORDER and 1A all
    // come back quoted.
    bool plain = Name[0] >= 'A' && Name[0] <= 'Z';
    for (size_t i = 1; plain && i < Name.size(); ++i) {
        const char c = Name[i];
        plain = IsIdentifierChar(c) && !(c >= 'a' && c <= 'z') && static_cast<unsigned char>(c) < 0x80;
    }
    if (plain && !IsReservedWord(Name))
        return std::string(Name);
    return QuoteIdentifier(Name);
}

bool IsIdentifierChar(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
           static_cast<unsigned char>(C) >= 0x80;
}

std::string QuoteIdentifier(std::string_view Name)
{
    std::string r;
    r.reserve(Name.size() + 2);
    r += '"';
    for (char c : Name) {
        r += c;
        // Doubling each quote lets Unquote(QuoteIdentifier(x)) give back x. Example: a"b becomes
        // "a""b".
        if (c == '"')
            r += '"';
    }
    return r + '"';
}

} // namespace varnel::db
