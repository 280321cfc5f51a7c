/*
 * Text helpers for NAME=VALUE lists in which every search for a separator goes through
 * FindOutsideQuotes, so "=", "." and ";" inside double-quoted identifiers never split anything.
 * MakeComparable turns a name into trimmed, unquoted, upper-cased parts plus a qualified flag, and
 * the two match rules compare those. IndexOfName is the single lookup shared by ValueOfName and
 * SetValueOfName. The link-parameter functions compare names with SameText only, without the quote
 * and qualifier rules.
 */
#include "dataset/IB_StringList.h"

using varnel::db::SameText;
using varnel::db::Trim;
using varnel::db::UpperCase;

namespace {

// One name part for comparison: trimmed, one pair of enclosing double quotes
// removed with doubled quotes undone, upper-cased.
std::string ComparablePart(const std::string& Part)
{
    return UpperCase(varnel::db::Unquote(Trim(Part)));
}

// Splits at every `sep` outside double quotes, parts as written.
IB_StringList SplitOutsideQuotes(const std::string& Text, char Sep)
{
    IB_StringList parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = FindOutsideQuotes(Text, Sep, start);
        if (p == std::string::npos) {
            // The remainder after the last separator is always added, so an empty text gives one
            // empty part and a trailing ";" gives an empty last part.
            parts.push_back(Text.substr(start));
            return parts;
        }
        parts.push_back(Text.substr(start, p - start));
        start = p + 1;
    }
}

} // namespace

std::size_t FindOutsideQuotes(const std::string& Text, char Ch, std::size_t From)
{
    if (From >= Text.size())
        return std::string::npos;
    // getLitSafePos counts from 1 and reports no hit as 0, so From is shifted up by one and the
    // result back down: a hit at 1-based position 3 is returned as 2.
    const int p = varnel::db::getLitSafePos(Ch, Text, static_cast<int>(From) + 1);
    return p == 0 ? std::string::npos : static_cast<std::size_t>(p - 1);
}

IB_NameValue SplitNameValue(const std::string& Line)
{
    IB_NameValue nv;
    std::size_t p = FindOutsideQuotes(Line, '=');
    if (p == std::string::npos) {
        nv.name = Line;
        return nv;
    }
    nv.name = Line.substr(0, p);
    nv.value = Line.substr(p + 1);
    nv.hasValue = true;
    return nv;
}

std::pair<std::string, std::string> SplitQualifiedName(const std::string& Name)
{
    std::size_t p = FindOutsideQuotes(Name, '.');
    if (p == std::string::npos)
        return {std::string(), Name};
    return {Name.substr(0, p), Name.substr(p + 1)};
}

namespace {

struct ComparableName {
    bool qualified = false;
    std::string relation;
    std::string column;
};

ComparableName MakeComparable(const std::string& Name)
{
    auto [rel, col] = SplitQualifiedName(Trim(Name));
    ComparableName c;
    // Recomputed rather than read from rel, since a name such as ".X" is qualified yet has an
    // empty relation part.
    c.qualified = FindOutsideQuotes(Trim(Name), '.') != std::string::npos;
    c.relation = ComparablePart(rel);
    c.column = ComparablePart(col);
    return c;
}

bool SameFullName(const ComparableName& A, const ComparableName& B)
{
    return A.qualified == B.qualified && A.relation == B.relation && A.column == B.column;
}

bool SameByQualifierRule(const ComparableName& A, const ComparableName& B)
{
    // Only a mixed pair, one qualified and one not, is compared on the column alone, and the
    // relation of the qualified side is ignored.
    if (A.qualified == B.qualified)
        return SameFullName(A, B);
    return A.column == B.column;
}

} // namespace

bool SameColumnName(const std::string& A, const std::string& B)
{
    return SameByQualifierRule(MakeComparable(A), MakeComparable(B));
}

std::optional<std::size_t> IndexOfName(const IB_StringList& Lines, const std::string& Name)
{
    const ComparableName wanted = MakeComparable(Name);
    std::optional<std::size_t> loose;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const ComparableName entry = MakeComparable(SplitNameValue(Lines[i]).name);
        if (SameFullName(entry, wanted))
            return i;
        if (!loose && SameByQualifierRule(entry, wanted))
            loose = i;
    }
    return loose;
}

std::optional<std::string> ValueOfName(const IB_StringList& Lines, const std::string& Name)
{
    auto i = IndexOfName(Lines, Name);
    if (!i)
        return std::nullopt;
    return SplitNameValue(Lines[*i]).value;
}

void SetValueOfName(IB_StringList& Lines, const std::string& Name, const std::string& Value)
{
    auto i = IndexOfName(Lines, Name);
    if (!i) {
        Lines.push_back(Name + "=" + Value);
        return;
    }
    // Everything after the first unquoted "=" is replaced, and a line without "=" gains one.
    Lines[*i] = SplitNameValue(Lines[*i]).name + "=" + Value;
}

IB_StringList SplitLinkParams(const std::string& Value)
{
    IB_StringList params;
    for (const auto& p : SplitOutsideQuotes(Value, ';')) {
        std::string t = Trim(p);
        if (!t.empty())
            params.push_back(t);
    }
    return params;
}

std::optional<std::string> LinkParam(const std::string& Value, const std::string& Param)
{
    const std::string wanted = Trim(Param);
    for (const auto& p : SplitLinkParams(Value)) {
        IB_NameValue nv = SplitNameValue(p);
        // Only the first parameter with this name counts, so later duplicates are never seen.
        if (SameText(Trim(nv.name), wanted))
            return Trim(nv.value);
    }
    return std::nullopt;
}

std::string SetLinkParam(const std::string& Value, const std::string& Param, const std::string& Text)
{
    const std::string wanted = Trim(Param);
    IB_StringList parts = SplitOutsideQuotes(Value, ';');
    bool done = false;
    for (auto& p : parts) {
        IB_NameValue nv = SplitNameValue(p);
        // done limits the replacement to the first matching part, and only that part's name is
        // trimmed. For example, "WIDTH=181; align=C" with Param "ALIGN" and Text "L" gives
        // "WIDTH=181;align=L".
        if (!done && SameText(Trim(nv.name), wanted)) {
            p = Trim(nv.name) + "=" + Text;
            done = true;
        }
    }
    std::string r;
    for (const auto& p : parts) {
        // Blank parts, such as those left by ";;" or a trailing ";", are dropped from the result.
        if (Trim(p).empty())
            continue;
        if (!r.empty())
            r += ';';
        r += p;
    }
    if (!done) {
        if (!r.empty())
            r += ';';
        r += wanted + "=" + Text;
    }
    return r;
}
