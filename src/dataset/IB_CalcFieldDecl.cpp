/*
 * Parses a calculated-field declaration such as `NAME = VARCHAR(30) NOT NULL` or `T.COL
 * NUMERIC(9,2)` into a TIB_CalcFieldDecl with name, optional relation, SQL type, length, scale,
 * precision, sub type and nullability. The first '=' outside quotes is turned into a blank, and
 * the name is read up to the first blank outside quotes and split at a dot. The type word then
 * picks the type, and an optional bracket sets length or precision and scale. The dialect decides
 * whether quoted names keep their case, what DATE means and how wide numerics are stored. Any
 * malformed part throws EIB_CalcFieldDefError quoting the whole declaration.
 */
#include "dataset/IB_CalcFieldDecl.h"

#include <optional>
#include <vector>

#include "dataset/IB_StringList.h"

using varnel::db::Trim;
using varnel::db::UpperCase;

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char C)
{
    // Any byte up to the space character, control characters included, counts as a blank.
    return static_cast<unsigned char>(C) <= ' ';
}


std::size_t SkipBlanks(const std::string& S, std::size_t I)
{
    while (I < S.size() && IsBlank(S[I]))
        ++I;
    return I;
}

// The word starting at i (after blanks), upper-cased, and the position after it.
std::pair<std::string, std::size_t> WordAfter(const std::string& S, std::size_t I)
{
    I = SkipBlanks(S, I);
    std::size_t b = I;
    while (I < S.size() && varnel::db::IsIdentifierChar(S[I]))
        ++I;
    // Only identifier characters form the word, so it is empty when the next non-blank is anything
    // else.
    return {UpperCase(S.substr(b, I - b)), I};
}

// One part of a column name: a double-quoted part keeps its case in
// dialect 3 (doubled quotes inside stand for one); everything else is
// upper-cased.
std::string NormalizeNamePart(const std::string& Part, int Dialect)
{
    // A doubled quote inside a quoted part stands for one quote: `"a""b"` gives a"b, which is
    // upper-cased below dialect 3.
    if (Part.size() >= 2 && Part.front() == '"' && Part.back() == '"') {
        std::string inner;
        for (std::size_t i = 1; i + 1 < Part.size(); ++i) {
            inner += Part[i];
            if (Part[i] == '"' && i + 2 < Part.size() && Part[i + 1] == '"')
                ++i;
        }
        return Dialect >= 3 ? inner : UpperCase(inner);
    }
    return UpperCase(Part);
}

bool ParseNumber(const std::string& Text, int& Out)
{
    // Accepts one to five digits with surrounding blanks and a value of at most 32767, so the
    // result fits a short. Signs and "99999" are rejected.
    const std::string t = Trim(Text);
    if (t.empty() || t.size() > 5)
        return false;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > 32767)
        return false;
    Out = v;
    return true;
}

// The numbers of a bracket "(a)" or "(a,b)" that follows at i (after
// blanks). nullopt when no bracket follows; `bad` is set for a malformed one.
std::optional<std::vector<int>> BracketAfter(const std::string& S, std::size_t I, bool& Bad)
{
    I = SkipBlanks(S, I);
    if (I >= S.size() || S[I] != '(')
        return std::nullopt;
    // The bracket ends at the first ')'. Every comma-separated piece must be a number, so "(5,)"
    // and "()" are malformed.
    std::size_t close = S.find(')', I);
    if (close == npos) {
        Bad = true;
        return std::nullopt;
    }
    const std::string inner = S.substr(I + 1, close - I - 1);
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = inner.find(',', start);
        int v = 0;
        if (!ParseNumber(inner.substr(start, comma == npos ? npos : comma - start), v)) {
            Bad = true;
            return std::nullopt;
        }
        numbers.push_back(v);
        if (comma == npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

} // namespace

TIB_CalcFieldDecl ParseCalcFieldDecl(const std::string& Declaration, int Dialect)
{
    // Builds the exception without throwing it; each caller throws.
    auto invalid = [&]() { return EIB_CalcFieldDefError("Invalid XSQLVAR Def string: " + Declaration); };

    std::string s = Declaration;
    // Only the first '=' outside quotes is replaced, so "A = INTEGER" and "A INTEGER" parse the
    // same.
    if (std::size_t eq = FindOutsideQuotes(s, '='); eq != npos)
        s[eq] = ' ';

    // The name: up to the first blank outside double quotes.
    std::size_t i = SkipBlanks(s, 0);
    const std::size_t nameStart = i;
    bool quoted = false;
    while (i < s.size() && (quoted || !IsBlank(s[i]))) {
        if (s[i] == '"')
            quoted = !quoted;
        ++i;
    }
    const std::string nameToken = s.substr(nameStart, i - nameStart);
    auto [relationPart, columnPart] = SplitQualifiedName(nameToken);
    // A dot outside quotes makes the name qualified, and then both parts must be non-empty.
    const bool qualified = FindOutsideQuotes(nameToken, '.') != npos;
    if (columnPart.empty() || (qualified && relationPart.empty()))
        throw invalid();

    TIB_CalcFieldDecl d;
    d.name = NormalizeNamePart(columnPart, Dialect);
    if (qualified)
        d.relation = NormalizeNamePart(relationPart, Dialect);
    // A part written as "" is just as empty.
    if (d.name.empty() || (qualified && d.relation.empty()))
        throw invalid();

    auto [word, afterWord] = WordAfter(s, i);
    if (word.empty())
        throw invalid();
    const std::string tail = UpperCase(s.substr(afterWord));
    // The column is NOT NULL when the text after the type word holds both "NOT " and " NULL".
    d.nullable = !(tail.find("NOT ") != npos && tail.find(" NULL") != npos);

    bool bad = false;
    auto set = [&](short Type, short Length, short Scale = 0) {
        d.sqlType = Type;
        d.length = Length;
        d.scale = Scale;
    };

    if (word == "SMALLINT") {
        set(IB_SQLType::Short, 2);
    } else if (word == "INTEGER") {
        set(IB_SQLType::Long, 4);
    } else if (word == "FLOAT") {
        set(IB_SQLType::Float, 4);
    } else if (word == "DOUBLE") {
        if (WordAfter(s, afterWord).first != "PRECISION")
            throw invalid();
        set(IB_SQLType::Double, 8);
    } else if (word == "DATE") {
        // DATE is a date-only type from dialect 3 on, and a timestamp below that.
        if (Dialect >= 3)
            set(IB_SQLType::TypeDate, 4);
        else
            set(IB_SQLType::Timestamp, 8);
    } else if (word == "TIME") {
        set(IB_SQLType::TypeTime, 4);
    } else if (word == "TIMESTAMP") {
        set(IB_SQLType::Timestamp, 8);
    } else if (word == "CHAR" || word == "CHARACTER" || word == "VARCHAR") {
        // CHAR VARYING and CHARACTER VARYING are rejected. Without a bracket the length is 256; a
        // bracket must hold exactly one number of at least 1.
        if (word != "VARCHAR" && WordAfter(s, afterWord).first == "VARYING")
            throw invalid();
        int n = 256;
        auto numbers = BracketAfter(s, afterWord, bad);
        if (bad || (numbers && (numbers->size() != 1 || (*numbers)[0] < 1)))
            throw invalid();
        if (numbers)
            n = (*numbers)[0];
        set(word == "VARCHAR" ? IB_SQLType::Varying : IB_SQLType::Text, static_cast<short>(n));
    } else if (word == "NUMERIC" || word == "DECIMAL") {
        auto numbers = BracketAfter(s, afterWord, bad);
        if (bad)
            throw invalid();
        // Without a bracket the type is a 4-byte integer with scale -2. A single number keeps
        // scale 2, so NUMERIC(4) is a short with scale -2. NUMERIC(12,3) is an 8-byte integer in
        // dialect 3 and a double below it, with scale -3 and precision 12.
        if (!numbers) {
            set(IB_SQLType::Long, 4, -2);
        } else {
            if (numbers->size() > 2)
                throw invalid();
            const int p = (*numbers)[0];
            const int sc = numbers->size() == 2 ? (*numbers)[1] : 2;
            if (p < 1 || (numbers->size() == 2 && sc > p))
                throw invalid();
            d.precision = static_cast<short>(p);
            const short scale = static_cast<short>(-sc);
            if (p < 5)
                set(IB_SQLType::Short, 2, scale);
            else if (p <= 9)
                set(IB_SQLType::Long, 4, scale);
            else if (Dialect >= 3)
                set(IB_SQLType::Int64, 8, scale);
            else
                set(IB_SQLType::Double, 8, scale);
        }
    } else if (word == "QUAD") {
        set(IB_SQLType::Quad, 8);
    } else if (word == "MEMO") {
        set(IB_SQLType::Blob, 8);
        // Sub type 1 marks the blob as text, as IsTextColumn treats it.
        d.subType = 1;
    } else if (word == "BLOB") {
        set(IB_SQLType::Blob, 8);
    } else {
        throw invalid();
    }
    return d;
}
